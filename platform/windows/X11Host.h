// What a host of the X11 window layer does beyond the window system's operations: making a
// top-level window of its own, placing and titling windows, waiting for and running the
// windows' events. The layer opens its own connection to the display named by DISPLAY on first
// use; its descriptor, its timeout and the plain dispatch are the C functions of
// bandreject/x11.h. One thread only, like the windows.
#pragma once

#include "platform/windows/WindowSystem.h"

namespace platform::x11 {

// Whether the display can be used (opening it on first use).
bool DisplayAvailable();

// Handles everything that has arrived after a round trip to the server, so that whatever others
// sent before has arrived, and paints what is invalid. False once the display is gone.
bool SyncAndDispatch();
// Waits until the connection has something to read, the layer's own work is due, or the time
// (-1: no limit) has passed. False when the display is gone, or a signal or the stop descriptor
// broke the wait.
bool WaitForEvents(int timeoutMilliseconds);
// A descriptor of the host's that becomes readable when the host is asked to stop (a signal's
// self-pipe; -1: none). Every wait of the layer ends then: WaitForEvents returns false and a
// message box that is shown closes unanswered.
void SetStopDescriptor(int descriptor);

// A top-level window of the given client size and title, hidden; target receives its messages
// (WM_CLOSE when the user closes it, posted WM_COMMAND from the windows inside).
HWND CreateTopLevelWindow(const WindowText& title, int width, int height, IWindowTarget* target);

// Moves a window of ours and gives it a new client size (rect in its parent's client pixels).
void PlaceWindow(HWND window, const WindowRect& rect);
// A top-level window's title, as the window manager shows it.
void SetTitle(HWND window, const WindowText& title);

// The dialog font's base units in pixels: 7 and 13 at 96 dots per inch, as the Windows build
// gets under Wine, scaled by the server's Xft.dpi above that.
int BaseUnitX();
int BaseUnitY();

}  // namespace platform::x11
