// The window system under the settings window: creating dialogs from their templates and child
// windows, delivering and posting messages, the controls' texts, focus, mouse capture and
// message boxes. Windows: the platform's own windows and common controls. Linux: real X11
// windows with controls of this project (platform/windows/linux/), shared by the library
// and its host like the platform's window system is.
//
// Threads: a window is used only on the thread that made it, inside that thread's message
// loop; nothing here is locked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "bandreject/records.h"
#include "platform/windows/WindowTypes.h"

namespace platform {

using WindowText = std::basic_string<PluginChar>;

struct WindowRect {
  int left;
  int top;
  int right;
  int bottom;
};

// Receives the messages of the windows it is the target of. Returns true when it handled the
// message, with its result; otherwise the window's default handling runs.
class IWindowTarget {
 public:
  virtual bool OnWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                               LRESULT& result) = 0;

 protected:
  ~IWindowTarget() = default;
};

// One control of a dialog template; rectangles in dialog units.
struct DialogControlTemplate {
  uint32_t id;
  const PluginChar* className;
  const PluginChar* caption;
  int16_t x, y, cx, cy;
  uint32_t style;
};

// An extended dialog template. Windows creates the dialog from the module's resource
// resourceId; Linux from the fields here, which are made from the same table as the resource.
struct DialogTemplate {
  uint16_t resourceId;
  uint32_t style;
  uint32_t exStyle;
  int16_t cx, cy;
  const PluginChar* fontFace;
  uint16_t pointSize;
  uint16_t weight;
  uint8_t italic;
  uint8_t charset;
  const DialogControlTemplate* controls;
  std::size_t controlCount;
};

// A modeless dialog from the template, a child of parent; target receives its messages from
// WM_INITDIALOG on. Null when the window cannot be made.
HWND CreateDialogFromTemplate(const DialogTemplate& dialog, HWND parent, IWindowTarget* target);

// A child window with no style but WS_CHILD (hidden) and the given control id, in parent's
// client pixels; target receives its messages from its creation on.
HWND CreateChildWindow(HWND parent, int id, const WindowRect& rect, IWindowTarget* target);

// From now on no message of the window reaches its target.
void DetachWindowTarget(HWND window);

void DestroyWindow(HWND window);
bool IsWindow(HWND window);

LRESULT SendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Queues the message on the window's thread; the window receives it from its message loop.
bool PostToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND window);
HWND GetParent(HWND window);
// The first child in creation order (GW_CHILD), and the one after a window (GW_HWNDNEXT).
HWND GetFirstChild(HWND window);
HWND GetNextSibling(HWND window);
// The class name, at most 255 characters.
WindowText GetWindowClass(HWND window);

// At most maxLength characters of the window's text.
WindowText ReadWindowText(HWND window, std::size_t maxLength = SIZE_MAX);
void WriteWindowText(HWND window, const WindowText& text);

WindowRect GetClientRect(HWND window);
// Dialog units to pixels, with the dialog's font.
WindowRect MapDialogRect(HWND dialog, const WindowRect& rect);
void ShowWindow(HWND window, bool show);
// Whether the window has the visible style (its parents may still be hidden).
bool IsWindowVisible(HWND window);

// Marks the whole client area for repainting, with or without erasing the background.
void InvalidateWindow(HWND window, bool erase);
// Invalidates the whole window with erasing and repaints it before returning.
void RedrawWindowNow(HWND window);

HWND SetFocus(HWND window);
HWND GetFocus();
void SetCapture(HWND window);
void ReleaseCapture();
HWND GetCapture();

// A modal message box owned by owner, with the module's name as its caption.
int ShowMessageBox(HWND owner, const WindowText& text, UINT flags);

}  // namespace platform
