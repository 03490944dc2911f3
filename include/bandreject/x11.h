/*
 * bandreject — the settings window on Linux, for hosts of libbandreject.so.
 *
 * The settings window is a real X11 window. Its window layer, libbandreject_windows.so, is
 * loaded by libbandreject.so on the first settings window or the first call of a function
 * below (libbandreject.so exports them: look them up through its handle by dlsym); it opens a
 * connection of its own to the display that DISPLAY names the first time it needs one.
 *
 * - The parent passed to CreateSettingsWindow is an X window of the host on that display, its
 *   id converted to the handle type: (HWND)(uintptr_t)window. It must have reached the server
 *   (flush the host's connection first); a parent that is not a window gives a null handle. The
 * handle returned is the settings window's own X window id, a child of parent, made unmapped: the
 * host maps it with its own connection (xcb_map_window, XMapWindow) and may move it.
 * - The host runs the window's events on the thread that made the window: whenever
 *   WindowEventsDescriptor() is readable (in its poll loop, or from an idle callback), and
 *   when WindowEventsTimeout() milliseconds have passed (-1: no time of its own; it has one
 *   only while the user holds a slider's channel), it calls DispatchWindowEvents(), which
 *   handles what has arrived, paints, and returns at once. A host without a loop of its own
 *   polls that descriptor with that timeout and calls it in a loop.
 * - The settings-changed notification reaches parent as a ClientMessage event (format 32) of
 *   type "BANDREJECT_WINDOW_MESSAGE" with data.l[0] = 0x0111 (WM_COMMAND), data.l[1] =
 *   0x04000000 and data.l[2] = the settings window's id; it is sent to the client that made
 *   parent.
 *
 * Nothing in the layer ends the process, installs a handler for the process or blocks a
 * signal: when the display goes away, DispatchWindowEvents returns 0 and the windows stop
 * receiving input. None of the functions below waits, but for one case: a message box the
 * window shows (an edit box holding no number) runs until it is answered, inside
 * DispatchWindowEvents. A signal that the host's own handler takes closes it unanswered, so
 * that DispatchWindowEvents returns and the host can act on what its handler noted.
 */
#ifndef BANDREJECT_X11_H
#define BANDREJECT_X11_H

#ifdef __cplusplus
extern "C" {
#endif

/* The file descriptor of the window layer's display connection; -1 when there is no display. */
__attribute__((visibility("default"))) int WindowEventsDescriptor(void);

/* Handles the settings windows' pending events without waiting. Returns 1; 0 when there is no
 * display or it has gone away. */
__attribute__((visibility("default"))) int DispatchWindowEvents(void);

/* Milliseconds until DispatchWindowEvents should run although nothing arrives: 0 at once, -1
 * never (the idle windows need nothing). */
__attribute__((visibility("default"))) int WindowEventsTimeout(void);

typedef int (*WindowEventsDescriptorProc)(void);
typedef int (*WindowEventsTimeoutProc)(void);
typedef int (*DispatchWindowEventsProc)(void);

#ifdef __cplusplus
}
#endif

#endif
