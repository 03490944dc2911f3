// What a host of the X11 window layer does beyond the window layer's own operations: running
// the windows' events and making a top-level window of its own. The layer opens its own
// connection to the display named by DISPLAY on first use. One thread only, like the windows.
#pragma once

#include "platform/WindowSystem.h"

namespace platform::x11 {

// Whether the display can be used (opening it on first use).
bool DisplayAvailable();

// The connection's file descriptor, for a host's poll loop; -1 without a display.
int ConnectionDescriptor();

// Handles everything that has arrived (input, exposure, posted messages) and paints what is
// invalid, without waiting. False once the display is gone.
bool DispatchEvents();
// The same after a round trip to the server, so that whatever others sent before has arrived.
bool SyncAndDispatch();
// Milliseconds until DispatchEvents has work of its own although nothing arrives (a held
// trackbar channel pages again; posted messages wait): 0 for at once, -1 for never. Nothing
// runs while the windows are idle.
int TimeToNextDispatch();
// Waits until the connection has something to read, the layer's own work is due, or the time
// (-1: no limit) has passed.
bool WaitForEvents(int timeoutMilliseconds);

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
