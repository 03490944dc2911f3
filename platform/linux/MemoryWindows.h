// What a host does with the in-memory window system of the Linux build beyond the window
// layer's own operations: making its top-level window, running its message loop, and seeing
// the message boxes that would have been shown. One thread only, like the windows themselves.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/WindowSystem.h"

class CRasterImage;

namespace platform::memory {

// The dialog font's base units: pixels per 4 horizontal and per 8 vertical dialog units. These
// are what the Windows build's dialog gets under Wine (MS Shell Dlg, 8 points, 96 dots per
// inch), so that both builds lay the settings window out alike.
constexpr int kDialogBaseUnitX = 7;
constexpr int kDialogBaseUnitY = 13;

struct PostedMessage {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

struct ShownMessageBox {
  HWND owner;
  WindowText text;
  UINT flags;
};

// A visible top-level window of the given client size with no behaviour of its own.
HWND CreateTopLevelWindow(int width, int height);

// Takes the oldest posted message off the queue; false when the queue is empty.
bool PeekPostedMessage(PostedMessage& message);

// Paints every shown window marked for repainting (WM_PAINT, whose default handling sends
// WM_ERASEBKGND where erasing was asked), as the platform does once a thread's queue is empty.
void PaintInvalidWindows();

// Every message box shown so far, oldest first; each one counts as closed with OK at once.
const std::vector<ShownMessageBox>& ShownMessageBoxes();
void ClearShownMessageBoxes();

// Windows not yet destroyed.
std::size_t LiveWindowCount();

// What the window has painted so far (its erase-background steps draw on it), or null before
// its first painting with erasing.
const CRasterImage* WindowPixels(HWND window);

}  // namespace platform::memory
