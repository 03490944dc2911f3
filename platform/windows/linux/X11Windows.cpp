// The window layer of the Linux build over X11, as the window system's operations and its
// hosts' (X11Host.h, bandreject/x11.h) see it: our windows are real X windows on a connection
// of the layer's own (XCB, which never ends the process when the display goes away), with ids,
// classes, texts and rectangles kept by the layer, message delivery, one posted-message queue,
// focus, mouse capture as a pointer grab, and modal message boxes. A shared library, so that
// the plug-in and its host see the same windows.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "X11Layer.h"
#include "bandreject/x11.h"
#include "platform/windows/X11Host.h"

namespace platform::x11 {

// Carries out the window operations on the layer's own records and passes to the X server what it
// has to know. An operation looks its handle up with Find and, for an unknown one, does nothing or
// gives an empty answer; PostToWindow alone reaches windows of other clients. SendToWindow is the
// centre: it runs the window's target at once and falls back to DefaultMessage, while posted
// messages wait in System().posted. Focus and capture are single handles in System() that
// SetFocus, SetCapture and ReleaseCapture keep in step with X. Since any sent message may destroy
// windows, handles are looked up again after one.
HWND CreateTopLevelWindow(const WindowText& title, int width, int height, IWindowTarget* target) {
  Display* display = OpenDisplay();
  if (display == nullptr) return nullptr;
  // Without a parent the window hangs from the root and its parent stays null, which is how
  // PlaceWindow recognises a top-level window later.
  Window* window = NewWindow(*display, nullptr, kChildClass, title, 0, 0, {0, 0, width, height});
  if (window == nullptr) return nullptr;
  // The class name alone would have given kChild. With kDialog, Paint has the layer draw the face
  // instead of asking the target, and PixelScale is 1, although the class name still reads as a
  // child's.
  window->kind = WindowKind::kDialog;  // painted as a dialog's face
  window->target = target;
  WriteTitleProperty(*display, window->xid, Utf8Of(title));
  WriteTopLevelProperties(*display, window->xid);
  WriteFixedSize(*display, window->xid, width, height, false);
  return HandleOf(window->xid);
}

bool DisplayAvailable() { return OpenDisplay() != nullptr; }

void PlaceWindow(HWND handle, const WindowRect& rect) {
  Window* window = Find(handle);
  Display* display = OpenDisplay();
  if (window == nullptr || display == nullptr) return;
  const int width = std::max(1, rect.right - rect.left);
  const int height = std::max(1, rect.bottom - rect.top);
  // Stores the corrected size, so that the record agrees with the X window: a rectangle from 10 to
  // 10 is kept as 10 to 11, one pixel wide.
  window->rect = {rect.left, rect.top, rect.left + width, rect.top + height};
  // A top-level window keeps the size its host gives it: what it holds is laid out for that.
  if (window->parent == nullptr) WriteFixedSize(*display, window->xid, width, height, false);
  // In the order of the mask's bits, as X expects. A negative position passes through the unsigned
  // type unchanged in its bits, and the server reads it as signed again.
  const uint32_t values[] = {static_cast<uint32_t>(rect.left), static_cast<uint32_t>(rect.top),
                             static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
  xcb_configure_window(display->connection, window->xid,
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                           XCB_CONFIG_WINDOW_HEIGHT,
                       values);
  // Paint compares the new size with its picture and makes another if they differ; the mark is
  // needed for that to happen at all.
  window->invalid = window->erase = true;
}

// Changes the kept text and the title property directly, so neither the target nor the parent gets
// a message, unlike with WriteWindowText.
void SetTitle(HWND handle, const WindowText& title) {
  Window* window = Find(handle);
  Display* display = OpenDisplay();
  if (window == nullptr || display == nullptr) return;
  window->text = title;
  WriteTitleProperty(*display, window->xid, Utf8Of(title));
  xcb_flush(display->connection);
}

// The fallback of 7 equals the initial value in Display, so layouts computed without a display
// still get usable units; BaseUnitY does the same with 13.
int BaseUnitX() {
  Display* display = OpenDisplay();
  return display != nullptr ? display->baseUnitX : 7;
}

int BaseUnitY() {
  Display* display = OpenDisplay();
  return display != nullptr ? display->baseUnitY : 13;
}

}  // namespace platform::x11

namespace platform {

using x11::Display;
using x11::Find;
using x11::HandleOf;
using x11::OpenDisplay;
using x11::System;
using x11::Window;
using x11::WindowKind;
using x11::WindowOf;

// Builds the dialog hidden, then its controls, then lets the target prepare them in WM_INITDIALOG,
// and only then shows it. The target is attached after the controls exist, so WM_INITDIALOG is the
// first message it gets and GetDlgItem already works in it.
HWND CreateDialogFromTemplate(const DialogTemplate& dialog, HWND parent, IWindowTarget* target) {
  Display* display = OpenDisplay();
  // A child window needs a parent.
  if (display == nullptr || ((dialog.style & WS_CHILD) != 0 && parent == nullptr)) return nullptr;
  const WindowRect size = {0, 0, x11::ScaleRoundedDialog(dialog.cx, true),
                           x11::ScaleRoundedDialog(dialog.cy, false)};
  // The visible bit is held back here because NewWindow would map the window at once; ShowWindow
  // sets it again at the end if the template has it.
  Window* window = x11::NewWindow(*display, parent, x11::kDialogClass, WindowText(), 0,
                                  dialog.style & ~WS_VISIBLE, size);
  if (window == nullptr) return nullptr;
  const HWND handle = HandleOf(window->xid);
  HWND firstTabStop = nullptr;
  for (std::size_t i = 0; i < dialog.controlCount; ++i) {
    const DialogControlTemplate& control = dialog.controls[i];
    // Both corners are converted, not the size, so two controls that share an edge in dialog units
    // share it in pixels too, whatever the rounding.
    const WindowRect rect = MapDialogRect(
        handle, {control.x, control.y, control.x + control.cx, control.y + control.cy});
    Window* child = x11::NewWindow(*display, handle, control.className, control.caption,
                                   static_cast<int>(control.id), control.style, rect);
    // The first control in template order with WS_TABSTOP wins; one that could not be created is
    // passed over.
    if (child != nullptr && firstTabStop == nullptr && (control.style & WS_TABSTOP) != 0)
      firstTabStop = HandleOf(child->xid);
  }
  window->target = target;
  const LRESULT setFocus =
      SendToWindow(handle, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTabStop), 0);
  // The target may have destroyed the dialog while handling WM_INITDIALOG; the caller then gets
  // null instead of a dead handle.
  if (Find(handle) == nullptr) return nullptr;
  // A result other than 0 asks for the default focus. A target that returns 0 has chosen the focus
  // itself or wants none, and one that does not handle the message gets 0 from DefaultMessage. The
  // control is looked up again since it may have gone meanwhile.
  if (setFocus != 0 && firstTabStop != nullptr && Find(firstTabStop) != nullptr)
    SetFocus(firstTabStop);
  if ((dialog.style & WS_VISIBLE) != 0) ShowWindow(handle, true);
  return handle;
}

// The window starts hidden, because WS_CHILD comes without WS_VISIBLE, and the target is told
// nothing of its creation. The parent may be a window of another client, such as a host's.
HWND CreateChildWindow(HWND parent, int id, const WindowRect& rect, IWindowTarget* target) {
  Display* display = OpenDisplay();
  if (display == nullptr || parent == nullptr) return nullptr;
  Window* window =
      x11::NewWindow(*display, parent, x11::kChildClass, WindowText(), id, WS_CHILD, rect);
  if (window == nullptr) return nullptr;
  window->target = target;
  return HandleOf(window->xid);
}

// From then on messages go straight to DefaultMessage. An owner that dies before its window must
// call this, since the window keeps a plain pointer to it.
void DetachWindowTarget(HWND window) {
  if (Window* own = Find(window)) own->target = nullptr;
}

void DestroyWindow(HWND window) { x11::Destroy(Find(window), false); }

bool IsWindow(HWND window) { return Find(window) != nullptr; }

// Runs the handler before it returns, on the caller's stack. A target that returns true has
// settled the answer in result; otherwise the default procedure gives it.
LRESULT SendToWindow(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* window = Find(handle);
  if (window == nullptr) return 0;
  if (window->target != nullptr) {
    LRESULT result = 0;
    if (window->target->OnWindowMessage(handle, message, wParam, lParam, result)) return result;
    // The target may have destroyed the window even though it left the message unhandled, and the
    // old pointer would then be dangling.
    window = Find(handle);
    if (window == nullptr) return 0;
  }
  return x11::DefaultMessage(*window, message, wParam, lParam);
}

// For a window of ours the message waits in the queue and this returns without running any
// handler; Destroy drops what is still waiting for its window.
bool PostToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (Find(window) != nullptr) {
    System().posted.push_back({window, message, wParam, lParam});
    return true;
  }
  // A window of another client (a host's own): the message goes as a client message event.
  Display* display = OpenDisplay();
  if (display == nullptr || window == nullptr) return false;
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = WindowOf(window);
  event.type = display->atoms.windowMessage;
  // Three 32-bit fields carry message, wParam and lParam, so only the low 32 bits of each
  // parameter travel. Pointers cannot be passed this way, and would mean nothing in another
  // process.
  event.data.data32[0] = message;
  event.data.data32[1] = static_cast<uint32_t>(wParam);
  event.data.data32[2] = static_cast<uint32_t>(lParam);
  // With an empty event mask the server delivers the event to the client that created the window.
  // The true returned below means that it was sent, not that the window exists.
  xcb_send_event(display->connection, 0, WindowOf(window), XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(display->connection);
  return true;
}

// Searches direct children only, in creation order, so of two controls with the same id the one
// made first is found.
HWND GetDlgItem(HWND dialog, int id) {
  Window* window = Find(dialog);
  if (window == nullptr) return nullptr;
  for (HWND child : window->children) {
    Window* control = Find(child);
    if (control != nullptr && control->id == id) return child;
  }
  return nullptr;
}

int GetDlgCtrlID(HWND window) {
  Window* own = Find(window);
  return own != nullptr ? own->id : 0;
}

HWND GetParent(HWND window) {
  Window* own = Find(window);
  return own != nullptr ? own->parent : nullptr;
}

HWND GetFirstChild(HWND window) {
  Window* own = Find(window);
  return own != nullptr && !own->children.empty() ? own->children.front() : nullptr;
}

// Null for the last child, and also for a window whose parent is not ours, since the siblings
// there are not known.
HWND GetNextSibling(HWND window) {
  Window* own = Find(window);
  Window* parent = own != nullptr ? Find(own->parent) : nullptr;
  if (parent == nullptr) return nullptr;
  const auto& siblings = parent->children;
  auto next = std::find(siblings.begin(), siblings.end(), window);
  if (next == siblings.end() || ++next == siblings.end()) return nullptr;
  return *next;
}

WindowText GetWindowClass(HWND window) {
  Window* own = Find(window);
  return own != nullptr ? own->className.substr(0, 255) : WindowText();
}

WindowText ReadWindowText(HWND window, std::size_t maxLength) {
  Window* own = Find(window);
  return own != nullptr ? own->text.substr(0, maxLength) : WindowText();
}

// Goes through the message, so the target may take it over and an edit resets its caret and
// notifies its parent.
void WriteWindowText(HWND window, const WindowText& text) {
  SendToWindow(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

WindowRect GetClientRect(HWND window) {
  Window* own = Find(window);
  if (own == nullptr) return {};
  // The rectangle is kept in screen pixels, while a child window draws in its own: at scale 1.5 a
  // width of 400 is reported as 267 (266.67 rounded).
  const double scale = x11::PixelScale(*own);
  return {0, 0, static_cast<int>(std::lround((own->rect.right - own->rect.left) / scale)),
          static_cast<int>(std::lround((own->rect.bottom - own->rect.top) / scale))};
}

WindowRect MapDialogRect(HWND, const WindowRect& rect) {
  return {x11::ScaleRoundedDialog(rect.left, true), x11::ScaleRoundedDialog(rect.top, false),
          x11::ScaleRoundedDialog(rect.right, true), x11::ScaleRoundedDialog(rect.bottom, false)};
}

void ShowWindow(HWND handle, bool show) {
  Window* window = Find(handle);
  Display* display = OpenDisplay();
  if (window == nullptr || display == nullptr) return;
  if (show) {
    window->style |= WS_VISIBLE;
    // Marks the children as well, since they come on screen with their parent and their pictures
    // may be out of date or not yet made.
    x11::InvalidateTree(*window);
    xcb_map_window(display->connection, window->xid);
    if (HandleOf(window->xid) != System().focus)
      if (Window* focus = Find(System().focus)) x11::FocusOnScreen(*display, *focus);
  } else {
    window->style &= ~WS_VISIBLE;
    xcb_unmap_window(display->connection, window->xid);
  }
  xcb_flush(display->connection);
}

// Looks at the window's own style only; x11::Shown also asks its ancestors.
bool IsWindowVisible(HWND window) {
  Window* own = Find(window);
  return own != nullptr && (own->style & WS_VISIBLE) != 0;
}

void InvalidateWindow(HWND handle, bool erase) {
  Window* window = Find(handle);
  if (window == nullptr) return;
  window->invalid = true;
  // Keeps an erase asked for earlier: a later call without erase must not cancel it before the
  // window has been painted.
  window->erase = window->erase || erase;
}

void RedrawWindowNow(HWND handle) {
  InvalidateWindow(handle, true);
  Window* window = Find(handle);
  // A window that is not shown only stays marked invalid. The lookup is repeated because the
  // handle may be unknown.
  if (window != nullptr && x11::Shown(*window)) SendToWindow(handle, WM_PAINT, 0, 0);
}

// Returns the window that had the focus, or null without any change for a handle that is not ours.
// A null handle takes the focus away from our windows but leaves the X focus where it is.
HWND SetFocus(HWND window) {
  x11::WindowSystem& system = System();
  HWND previous = system.focus;
  Window* own = Find(window);
  if (window != nullptr && own == nullptr) return nullptr;
  if (own != nullptr)
    if (Display* display = OpenDisplay()) x11::FocusOnScreen(*display, *own);
  // The X focus was asked for again above, in case another client had taken it, but the windows
  // hear nothing when the layer's focus does not change.
  if (previous == window) return previous;
  // While the old window handles WM_KILLFOCUS, GetFocus still names it; the new one is recorded
  // before its WM_SETFOCUS.
  if (previous != nullptr)
    SendToWindow(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  system.focus = window;
  if (window != nullptr) SendToWindow(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  return previous;
}

HWND GetFocus() { return System().focus; }

void SetCapture(HWND handle) {
  Window* window = Find(handle);
  Display* display = OpenDisplay();
  if (window == nullptr || display == nullptr) return;
  System().capture = handle;
  // Moves and the release reach the window wherever the pointer goes.
  xcb_grab_pointer(
      display->connection, 0, window->xid,
      XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION,
      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_WINDOW_NONE, XCB_CURSOR_NONE, XCB_CURRENT_TIME);
  xcb_flush(display->connection);
}

// Clears the record even without a display. Destroy calls this for a window that goes while it
// holds the pointer.
void ReleaseCapture() {
  System().capture = nullptr;
  if (Display* display = OpenDisplay()) {
    xcb_ungrab_pointer(display->connection, XCB_CURRENT_TIME);
    xcb_flush(display->connection);
  }
}

HWND GetCapture() { return System().capture; }

}  // namespace platform

extern "C" {

// These three have C names and plain int results so that a host can look them up and drive the
// layer from its own loop: wait on the descriptor for at most the timeout, then dispatch.
int WindowEventsDescriptor(void) { return platform::x11::ConnectionDescriptor(); }

int DispatchWindowEvents(void) { return platform::x11::DispatchEvents() ? 1 : 0; }

int WindowEventsTimeout(void) { return platform::x11::TimeToNextDispatch(); }

}  // extern "C"
