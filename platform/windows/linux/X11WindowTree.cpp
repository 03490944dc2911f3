// The X11 window layer's windows: each a real X window of the layer's connection, with what the
// platform keeps for it (class, id, text, rectangle, target), made, found, shown, painted and
// destroyed here, and the default procedure every window shares before its control's own.
#include <cairo-xcb.h>

#include <algorithm>
#include <cstdlib>

#include "X11Layer.h"
#include "platform/Utf.h"
#include "platform/drawing/CairoRasterImage.h"

namespace platform::x11 {
namespace {

// Keeps the layer's record of its own X windows beside the server's and turns messages into state
// changes and pictures. NewWindow creates the X window first and then its entry in
// System().windows; handles are ids that Find looks up, so a handle of another client or a
// destroyed window gives null. Painting goes in two steps: Paint draws into the window's picture
// and Present copies that to the screen. Destroy sends the last messages while the entry can still
// be found and frees it at the end, so a Window pointer must not be used after a call that may
// destroy its window.
constexpr uint32_t kEventMask = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                XCB_EVENT_MASK_BUTTON_MOTION | XCB_EVENT_MASK_KEY_PRESS |
                                XCB_EVENT_MASK_KEY_RELEASE;

// Compares without regard to ASCII case: 'E' (69) becomes 'e' (101), while letters outside A to Z
// must match exactly. The size test has to come first, because this form of std::equal reads as
// many characters from the second text as the first one has.
bool ClassIs(const WindowText& own, const WindowText& name) {
  return own.size() == name.size() &&
         std::equal(own.begin(), own.end(), name.begin(), [](PluginChar a, PluginChar b) {
           auto lower = [](PluginChar c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
           return lower(a) == lower(b);
         });
}

// A class name that matches none of the known ones gives kChild, the kind whose target does the
// drawing. kMessageBox is not reached from a class name.
WindowKind KindOf(const WindowText& className) {
  if (ClassIs(className, kTrackbarClass)) return WindowKind::kTrackbar;
  if (ClassIs(className, kEditClass)) return WindowKind::kEdit;
  if (ClassIs(className, kStaticClass)) return WindowKind::kStatic;
  if (ClassIs(className, kButtonClass)) return WindowKind::kButton;
  if (ClassIs(className, kDialogClass)) return WindowKind::kDialog;
  return WindowKind::kChild;
}

}  // namespace

// Made on the first call, so it does not depend on the order in which static objects of other
// files are constructed.
WindowSystem& System() {
  static WindowSystem system;
  return system;
}

Window* Find(HWND handle) {
  if (handle == nullptr) return nullptr;
  auto& windows = System().windows;
  auto found = windows.find(WindowOf(handle));
  return found != windows.end() ? found->second.get() : nullptr;
}

// The walk ends where Find gives null: at a top-level window or at a parent of another client.
// Whether a host's window is itself visible is therefore not considered.
bool Shown(const Window& window) {
  for (const Window* at = &window; at != nullptr; at = Find(at->parent))
    if ((at->style & WS_VISIBLE) == 0) return false;
  return true;
}

Window* NewWindow(Display& display, HWND parent, const WindowText& className,
                  const WindowText& text, int id, uint32_t style, const WindowRect& rect) {
  xcb_connection_t* connection = display.connection;
  const xcb_window_t xid = xcb_generate_id(connection);
  Window* parentWindow = Find(parent);
  const xcb_window_t parentXid = parent != nullptr ? WindowOf(parent) : display.screen->root;
  // No background: the server leaves exposed areas alone until we copy our picture there.
  const uint32_t values[] = {XCB_BACK_PIXMAP_NONE, 0, kEventMask, display.screen->default_colormap};
  // The values must stand in the order of the mask's bits: pixmap, border, events, colormap.
  // Border pixel and colormap are given explicitly because the parent may have another depth or
  // visual, and X refuses to inherit them then. Width and height are at least 1, since X rejects a
  // size of zero.
  const xcb_void_cookie_t cookie = xcb_create_window_checked(
      connection, display.screen->root_depth, xid, parentXid, static_cast<int16_t>(rect.left),
      static_cast<int16_t>(rect.top), static_cast<uint16_t>(std::max(1, rect.right - rect.left)),
      static_cast<uint16_t>(std::max(1, rect.bottom - rect.top)), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
      display.screen->root_visual,
      XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP, values);
  // The check waits for a round trip to the server. It is spent on parents without an entry here,
  // the root window included; for a parent of ours the cookie's possible error is dropped instead,
  // so building a dialog with many controls stays quick.
  if (parentWindow == nullptr) {
    // A window of another client may be gone or not be a window at all: ask at once.
    if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
      std::free(error);
      return nullptr;
    }
  } else {
    xcb_discard_reply(connection, cookie.sequence);
  }
  auto window = std::make_unique<Window>();
  window->xid = xid;
  window->parent = parent;
  // Says whether the parent had an entry when the window was made; the parent handle alone cannot
  // tell, since it may belong to another client.
  window->parentIsOurs = parentWindow != nullptr;
  window->kind = KindOf(className);
  window->className = className;
  window->text = text;
  window->id = id;
  window->style = style;
  window->rect = rect;
  // The map owns the window from here on. The plain pointer stays good when the map grows, because
  // only the unique_ptr moves, and ends when Destroy erases the entry.
  Window* made = window.get();
  System().windows.emplace(xid, std::move(window));
  if (parentWindow != nullptr) parentWindow->children.push_back(HandleOf(xid));
  if ((style & WS_VISIBLE) != 0) xcb_map_window(connection, xid);
  return made;
}

// Only windows of kind kChild are scaled; dialogs and controls are laid out and drawn directly in
// screen pixels. Paint and GetClientRect both use this, so that a target's drawing and its idea of
// its size agree.
double PixelScale(const Window& window) {
  if (window.kind != WindowKind::kChild) return 1.0;
  Display* display = OpenDisplay();
  return display != nullptr ? display->scale : 1.0;
}

void InvalidateTree(Window& window) {
  window.invalid = window.erase = true;
  for (HWND child : window.children)
    if (Window* own = Find(child)) InvalidateTree(*own);
}

// Gives the X keyboard focus to a shown window of ours, so that the keys reach it.
void FocusOnScreen(Display& display, const Window& window) {
  if (Shown(window))
    xcb_set_input_focus(display.connection, XCB_INPUT_FOCUS_PARENT, window.xid, XCB_CURRENT_TIME);
}

void Destroy(Window* window, bool goneFromServer) {
  if (window == nullptr || window->destroying) return;
  // The messages below run the target's code, which may ask to destroy the same window again; the
  // flag makes that second call return at once.
  window->destroying = true;
  const HWND handle = HandleOf(window->xid);
  WindowSystem& system = System();
  Display* display = OpenDisplay();
  if (system.capture == handle) ReleaseCapture();
  SendToWindow(handle, WM_DESTROY, 0, 0);
  // A child takes its own handle out of this list while it is destroyed, so the front is read
  // afresh each time instead of iterating. Handles without an entry are dropped here.
  while (!window->children.empty()) {
    Window* child = Find(window->children.front());
    if (child == nullptr) {
      window->children.erase(window->children.begin());
      continue;
    }
    Destroy(child, goneFromServer);
  }
  SendToWindow(handle, WM_NCDESTROY, 0, 0);
  if (system.focus == handle) system.focus = nullptr;
  if (Window* parent = Find(window->parent)) {
    auto& siblings = parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), handle), siblings.end());
  }
  // Done after the last message, so that anything the handlers posted to this window while it was
  // going is removed too.
  system.posted.erase(
      std::remove_if(system.posted.begin(), system.posted.end(),
                     [handle](const PostedMessage& posted) { return posted.window == handle; }),
      system.posted.end());
  // The Cairo surface draws on the X window and so goes before it. The map entry is erased last,
  // because that frees the Window this function is still reading. With goneFromServer the id is no
  // longer valid there, and no destroy request is sent.
  if (window->onScreen != nullptr) cairo_surface_destroy(window->onScreen);
  if (!goneFromServer && display != nullptr) xcb_destroy_window(display->connection, window->xid);
  system.windows.erase(window->xid);
}

void SendNotify(Window& control, UINT code) {
  if (control.parent == nullptr) return;
  // The code goes in the upper half and the id in the lower: code 0x300 from control 1001 (0x3E9)
  // gives 0x030003E9. The cast to 16 bits keeps a negative id from spilling into the code.
  const WPARAM wParam = (static_cast<WPARAM>(code) << 16) | static_cast<uint16_t>(control.id);
  SendToWindow(control.parent, WM_COMMAND, wParam, static_cast<LPARAM>(control.xid));
}

void Scroll(Window& trackbar, UINT code) {
  const bool withPosition = code == TB_THUMBTRACK || code == TB_THUMBPOSITION;
  // Only the two thumb codes carry the position: at 50 (0x32) the upper half is 0x0032, and for
  // the other codes it is 0, so the receiver must ask the trackbar.
  const WPARAM wParam =
      (withPosition ? static_cast<WPARAM>(static_cast<uint16_t>(trackbar.position)) << 16 : 0) |
      code;
  SendToWindow(trackbar.parent, WM_VSCROLL, wParam, static_cast<LPARAM>(trackbar.xid));
}

void Paint(Window& window) {
  // Cleared before drawing, so that an invalidation made while the window draws is kept for the
  // next pass.
  window.invalid = false;
  window.exposed = false;
  const int width = std::max(window.rect.right - window.rect.left, 1);
  const int height = std::max(window.rect.bottom - window.rect.top, 1);
  // A picture of another size cannot be reused. The new one is empty, so erase is forced;
  // otherwise a child window would skip its drawing step and an empty picture would be shown.
  if (!window.pixels || window.pixels->Width() != width || window.pixels->Height() != height) {
    window.pixels = std::make_unique<CRasterImage>(width, height);
    // What the window draws in its own pixels lands scaled on the screen's.
    const double scale = PixelScale(window);
    cairo_surface_set_device_scale(window.pixels->Native().surface, scale, scale);
    window.erase = true;
  }
  Display* display = OpenDisplay();
  if (display == nullptr) return;
  if (window.kind == WindowKind::kChild) {
    // A window of our own class draws in its erase-background step.
    if (window.erase) {
      window.erase = false;
      SendToWindow(HandleOf(window.xid), WM_ERASEBKGND,
                   reinterpret_cast<WPARAM>(window.pixels->Context()), 0);
    }
  } else {
    window.erase = false;
    PaintControl(*display, window, window.pixels->Native().surface);
  }
  if (Find(HandleOf(window.xid)) != nullptr) Present(window);
}

void Present(Window& window) {
  window.exposed = false;
  Display* display = OpenDisplay();
  if (display == nullptr || !window.pixels) return;
  const int width = window.pixels->Width();
  const int height = window.pixels->Height();
  if (window.onScreen == nullptr) {
    window.onScreen =
        cairo_xcb_surface_create(display->connection, window.xid, display->visual, width, height);
  } else {
    cairo_xcb_surface_set_size(window.onScreen, width, height);
  }
  cairo_t* cr = cairo_create(window.onScreen);
  // Replaces what is on the screen, alpha included, instead of blending the picture over it.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_surface_t* picture = window.pixels->Native().surface;
  cairo_surface_flush(picture);
  // Pixel for pixel, whatever scale the window draws at.
  double scaleX = 1.0;
  double scaleY = 1.0;
  cairo_surface_get_device_scale(picture, &scaleX, &scaleY);
  // A picture 200 pixels wide with device scale 2 counts as 100 units as a source; scaling by 2
  // here makes it cover 200 screen pixels again.
  cairo_scale(cr, scaleX, scaleY);
  cairo_set_source_surface(cr, picture, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(window.onScreen);
}

// What the platform's window procedures do with a message no target handled.
LRESULT DefaultMessage(Window& window, UINT message, WPARAM wParam, LPARAM lParam) {
  // These messages are answered here for every kind, so the controls' own procedures below do not
  // see them. Dialogs, statics, child windows and message boxes have no further behaviour and
  // answer 0.
  switch (message) {
    case WM_SETTEXT:
      // lParam must point to a text that ends with a zero character; it is copied, so the sender's
      // buffer may go afterwards.
      window.text = reinterpret_cast<const PluginChar*>(lParam);
      window.invalid = true;
      if (window.kind == WindowKind::kEdit) {
        // Like the platform's edit: the caret goes to the start, and the parent hears of it.
        window.anchor = window.caret = 0;
        // Sent for a text set by the program as well as for typing, even if the text is the same.
        // A parent that answers by writing to the same edit gets the notice again from inside its
        // own handler.
        SendNotify(window, EN_CHANGE);
      }
      return 1;
    case WM_PAINT:
      Paint(window);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      window.invalid = true;
      if (window.kind == WindowKind::kEdit)
        SendNotify(window, message == WM_SETFOCUS ? EN_SETFOCUS : EN_KILLFOCUS);
      return 0;
  }
  switch (window.kind) {
    case WindowKind::kTrackbar:
      return TrackbarMessage(window, message, lParam);
    case WindowKind::kEdit:
      return EditMessage(window, message, wParam, lParam);
    case WindowKind::kButton:
      return ButtonMessage(window, message, lParam);
    default:
      return 0;
  }
}

std::string Utf8Of(const WindowText& text) { return ToUtf8(text); }

WindowText TextOfUtf8(const std::string& text) { return FromUtf8(text); }

}  // namespace platform::x11
