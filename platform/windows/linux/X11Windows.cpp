// The window layer of the Linux build over X11: our windows are real X windows on a connection
// of the layer's own (XCB, which never ends the process when the display goes away), with ids,
// classes, texts and rectangles kept here, message delivery, one posted-message queue, focus,
// mouse capture as a pointer grab, and modal message boxes. The controls draw and behave in
// X11Controls.cpp. A shared library, so that the plug-in and its host see the same windows.
#include <cairo-xcb.h>
#include <poll.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "X11WindowTree.h"
#include "bandreject/x11.h"
#include "platform/drawing/CairoRasterImage.h"
#include "platform/windows/X11Host.h"

namespace platform {
namespace x11 {
namespace {

const WindowText kDialogClass = BANDREJECT_TEXT("#32770");
const WindowText kTrackbarClass = BANDREJECT_TEXT("msctls_trackbar32");
const WindowText kEditClass = BANDREJECT_TEXT("Edit");
const WindowText kStaticClass = BANDREJECT_TEXT("Static");
const WindowText kButtonClass = BANDREJECT_TEXT("Button");
const WindowText kChildClass = BANDREJECT_TEXT("BandRejectWindow");
const char kCaption[] = "BandReject";

constexpr uint32_t kEventMask = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                XCB_EVENT_MASK_BUTTON_MOTION | XCB_EVENT_MASK_KEY_PRESS |
                                XCB_EVENT_MASK_KEY_RELEASE;

// value × numerator ÷ denominator, rounded half away from zero, as the platform scales dialog
// units.
int ScaleRounded(int value, int numerator, int denominator) {
  const int scaled = value * numerator;
  const int half = denominator / 2;
  return scaled >= 0 ? (scaled + half) / denominator : -((-scaled + half) / denominator);
}

int ScaleRoundedDialog(int value, bool horizontal);

bool ClassIs(const WindowText& own, const WindowText& name) {
  return own.size() == name.size() &&
         std::equal(own.begin(), own.end(), name.begin(), [](PluginChar a, PluginChar b) {
           auto lower = [](PluginChar c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
           return lower(a) == lower(b);
         });
}

WindowKind KindOf(const WindowText& className) {
  if (ClassIs(className, kTrackbarClass)) return WindowKind::kTrackbar;
  if (ClassIs(className, kEditClass)) return WindowKind::kEdit;
  if (ClassIs(className, kStaticClass)) return WindowKind::kStatic;
  if (ClassIs(className, kButtonClass)) return WindowKind::kButton;
  if (ClassIs(className, kDialogClass)) return WindowKind::kDialog;
  return WindowKind::kChild;
}

xcb_atom_t Intern(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
      nullptr);
  const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

// Xft.dpi from the server's resource database, 96 when it is not set.
double ServerResolution(xcb_connection_t* connection, xcb_window_t root) {
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(connection,
                             xcb_get_property(connection, 0, root, XCB_ATOM_RESOURCE_MANAGER,
                                              XCB_ATOM_STRING, 0, 1u << 16),
                             nullptr);
  double dpi = 96.0;
  if (reply != nullptr) {
    const std::string resources(static_cast<const char*>(xcb_get_property_value(reply)),
                                static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    const std::size_t at = resources.find("Xft.dpi:");
    if (at != std::string::npos) {
      const double value = std::strtod(resources.c_str() + at + 8, nullptr);
      if (value > 0) dpi = value;
    }
    std::free(reply);
  }
  return dpi;
}

bool Connect(Display& display) {
  int screenNumber = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    return false;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
  display.connection = connection;
  display.screen = screens.data;
  for (xcb_depth_iterator_t depths = xcb_screen_allowed_depths_iterator(display.screen);
       depths.rem > 0 && display.visual == nullptr; xcb_depth_next(&depths)) {
    for (xcb_visualtype_iterator_t visuals = xcb_depth_visuals_iterator(depths.data);
         visuals.rem > 0; xcb_visualtype_next(&visuals)) {
      if (visuals.data->visual_id == display.screen->root_visual) {
        display.visual = visuals.data;
        break;
      }
    }
  }
  Atoms& atoms = display.atoms;
  atoms.windowMessage = Intern(connection, "BANDREJECT_WINDOW_MESSAGE");
  atoms.wmProtocols = Intern(connection, "WM_PROTOCOLS");
  atoms.wmDeleteWindow = Intern(connection, "WM_DELETE_WINDOW");
  atoms.netWmName = Intern(connection, "_NET_WM_NAME");
  atoms.utf8String = Intern(connection, "UTF8_STRING");
  atoms.clipboard = Intern(connection, "CLIPBOARD");
  atoms.targets = Intern(connection, "TARGETS");
  atoms.transfer = Intern(connection, "BANDREJECT_SELECTION");
  atoms.netWmWindowType = Intern(connection, "_NET_WM_WINDOW_TYPE");
  atoms.netWmWindowTypeDialog = Intern(connection, "_NET_WM_WINDOW_TYPE_DIALOG");
  atoms.netWmState = Intern(connection, "_NET_WM_STATE");
  atoms.netWmStateModal = Intern(connection, "_NET_WM_STATE_MODAL");
  display.keySymbols = xcb_key_symbols_alloc(connection);
  // The base units of the Windows build at 96 dots per inch, scaled up for a finer screen.
  const double scale = std::max(1.0, ServerResolution(connection, display.screen->root) / 96.0);
  display.baseUnitX = static_cast<int>(std::lround(7 * scale));
  display.baseUnitY = static_cast<int>(std::lround(13 * scale));
  return true;
}

void SetTitleProperty(Display& display, xcb_window_t window, const std::string& title) {
  xcb_change_property(display.connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME,
                      XCB_ATOM_STRING, 8, static_cast<uint32_t>(title.size()), title.data());
  xcb_change_property(display.connection, XCB_PROP_MODE_REPLACE, window, display.atoms.netWmName,
                      display.atoms.utf8String, 8, static_cast<uint32_t>(title.size()),
                      title.data());
}

Window* NewWindow(Display& display, HWND parent, const WindowText& className,
                  const WindowText& text, int id, uint32_t style, const WindowRect& rect) {
  xcb_connection_t* connection = display.connection;
  const xcb_window_t xid = xcb_generate_id(connection);
  Window* parentWindow = Find(parent);
  const xcb_window_t parentXid = parent != nullptr ? WindowOf(parent) : display.screen->root;
  // No background: the server leaves exposed areas alone until we copy our picture there.
  const uint32_t values[] = {XCB_BACK_PIXMAP_NONE, 0, kEventMask, display.screen->default_colormap};
  const xcb_void_cookie_t cookie = xcb_create_window_checked(
      connection, display.screen->root_depth, xid, parentXid, static_cast<int16_t>(rect.left),
      static_cast<int16_t>(rect.top), static_cast<uint16_t>(std::max(1, rect.right - rect.left)),
      static_cast<uint16_t>(std::max(1, rect.bottom - rect.top)), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
      display.screen->root_visual,
      XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP, values);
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
  window->parentIsOurs = parentWindow != nullptr;
  window->kind = KindOf(className);
  window->className = className;
  window->text = text;
  window->id = id;
  window->style = style;
  window->rect = rect;
  Window* made = window.get();
  System().windows.emplace(xid, std::move(window));
  if (parentWindow != nullptr) parentWindow->children.push_back(HandleOf(xid));
  if ((style & WS_VISIBLE) != 0) xcb_map_window(connection, xid);
  return made;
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
  window->destroying = true;
  const HWND handle = HandleOf(window->xid);
  WindowSystem& system = System();
  Display* display = OpenDisplay();
  if (system.capture == handle) ReleaseCapture();
  SendToWindow(handle, WM_DESTROY, 0, 0);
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
  system.posted.erase(
      std::remove_if(system.posted.begin(), system.posted.end(),
                     [handle](const PostedMessage& posted) { return posted.window == handle; }),
      system.posted.end());
  if (window->onScreen != nullptr) cairo_surface_destroy(window->onScreen);
  if (!goneFromServer && display != nullptr) xcb_destroy_window(display->connection, window->xid);
  system.windows.erase(window->xid);
}

// What the platform's window procedures do with a message no target handled.
LRESULT DefaultMessage(Window& window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETTEXT:
      window.text = reinterpret_cast<const PluginChar*>(lParam);
      window.invalid = true;
      if (window.kind == WindowKind::kEdit) {
        // Like the platform's edit: the caret goes to the start, and the parent hears of it.
        window.anchor = window.caret = 0;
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
  if (window.kind == WindowKind::kTrackbar) {
    const int value = static_cast<int>(lParam);
    switch (message) {
      case TBM_GETPOS:
        return window.position;
      case TBM_GETRANGEMIN:
        return window.rangeMin;
      case TBM_GETRANGEMAX:
        return window.rangeMax;
      case TBM_SETPOS:
        window.position =
            std::clamp(value, window.rangeMin, std::max(window.rangeMin, window.rangeMax));
        window.invalid = true;
        return 0;
      case TBM_SETRANGEMIN:
        window.rangeMin = value;
        window.position = std::max(window.position, value);
        window.invalid = true;
        return 0;
      case TBM_SETRANGEMAX:
        window.rangeMax = value;
        window.position = std::min(window.position, value);
        window.invalid = true;
        return 0;
      case WM_LBUTTONDOWN:
      case WM_MOUSEMOVE:
      case WM_LBUTTONUP:
        TrackbarPointer(window, message, static_cast<int16_t>(LOWORD(lParam)),
                        static_cast<int16_t>(HIWORD(lParam)));
        return 0;
    }
  }
  if (window.kind == WindowKind::kEdit) {
    switch (message) {
      case EM_GETSEL: {
        const std::size_t start = window.SelectionStart();
        const std::size_t end = window.SelectionEnd();
        if (wParam != 0) *reinterpret_cast<uint32_t*>(wParam) = static_cast<uint32_t>(start);
        if (lParam != 0) *reinterpret_cast<uint32_t*>(lParam) = static_cast<uint32_t>(end);
        return static_cast<LRESULT>((end << 16) | start);
      }
      case EM_SETSEL: {
        const std::size_t length = window.text.size();
        const auto start = static_cast<intptr_t>(wParam);
        if (start < 0) {
          window.anchor = window.caret;
        } else {
          const intptr_t end = lParam < 0 ? static_cast<intptr_t>(length) : lParam;
          window.anchor = std::min<std::size_t>(static_cast<std::size_t>(start), length);
          window.caret = std::min<std::size_t>(static_cast<std::size_t>(end), length);
        }
        window.invalid = true;
        return 0;
      }
      case WM_LBUTTONDOWN:
      case WM_MOUSEMOVE:
      case WM_LBUTTONUP:
      case WM_MBUTTONUP:
        if (Display* display = OpenDisplay())
          EditPointer(*display, window, message, static_cast<int16_t>(LOWORD(lParam)),
                      static_cast<int16_t>(HIWORD(lParam)), static_cast<uint16_t>(wParam));
        return 0;
    }
  }
  if (window.kind == WindowKind::kButton &&
      (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP || message == WM_MOUSEMOVE)) {
    ButtonPointer(window, message, static_cast<int16_t>(LOWORD(lParam)),
                  static_cast<int16_t>(HIWORD(lParam)));
  }
  return 0;
}

// The top-level window of another client that holds the window: a message box's owner.
xcb_window_t TopLevelOf(Display& display, xcb_window_t window) {
  for (;;) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(
        display.connection, xcb_query_tree(display.connection, window), nullptr);
    if (tree == nullptr) return XCB_WINDOW_NONE;
    const xcb_window_t parent = tree->parent;
    std::free(tree);
    if (parent == display.screen->root || parent == XCB_WINDOW_NONE) return window;
    window = parent;
  }
}

bool InModalBox(const Window& window) {
  const HWND box = System().modalBox;
  if (box == nullptr) return true;
  for (const Window* at = &window; at != nullptr; at = Find(at->parent))
    if (HandleOf(at->xid) == box) return true;
  return false;
}

LPARAM PointParam(int x, int y) {
  return static_cast<LPARAM>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) |
                             static_cast<uint16_t>(x));
}

void TabToNextControl(Window& from, bool backwards) {
  Window* dialog = Find(from.parent);
  if (dialog == nullptr || dialog->kind != WindowKind::kDialog) return;
  std::vector<Window*> stops;
  for (HWND child : dialog->children) {
    Window* control = Find(child);
    if (control != nullptr && (control->style & WS_TABSTOP) != 0 &&
        (control->style & WS_VISIBLE) != 0)
      stops.push_back(control);
  }
  if (stops.empty()) return;
  auto at = std::find(stops.begin(), stops.end(), &from);
  std::size_t index = at == stops.end() ? 0 : static_cast<std::size_t>(at - stops.begin());
  const std::size_t count = stops.size();
  index = backwards ? (index + count - 1) % count : (at == stops.end() ? 0 : (index + 1) % count);
  Window* next = stops[index];
  SetFocus(HandleOf(next->xid));
  // As the platform's dialogs do: an edit reached with the keyboard has its text selected.
  if (next->kind == WindowKind::kEdit) SendToWindow(HandleOf(next->xid), EM_SETSEL, 0, -1);
}

// The character a key types, in UTF-8; empty for keys that type none.
std::string TypedText(uint32_t keysym) {
  uint32_t code = 0;
  if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF))
    code = keysym;
  else if ((keysym & 0xFF000000u) == 0x01000000u)
    code = keysym & 0x00FFFFFFu;
  if (code == 0) return std::string();
  WindowText one;
  if (code >= 0x10000) {
    code -= 0x10000;
    one.push_back(static_cast<PluginChar>(0xD800 + (code >> 10)));
    one.push_back(static_cast<PluginChar>(0xDC00 + (code & 0x3FF)));
  } else {
    one.push_back(static_cast<PluginChar>(code));
  }
  return Utf8Of(one);
}

void OnKey(Display& display, const xcb_key_press_event_t& event, bool press) {
  WindowSystem& system = System();
  const bool shift = (event.state & XCB_MOD_MASK_SHIFT) != 0;
  const uint32_t keysym =
      xcb_key_symbols_get_keysym(display.keySymbols, event.detail, shift ? 1 : 0);
  if (system.modalBox != nullptr) {
    Window* box = Find(system.modalBox);
    if (box != nullptr && press) MessageBoxKey(*box, keysym, shift);
    return;
  }
  Window* focus = Find(system.focus);
  if (focus == nullptr) return;
  if (keysym == 0xFF09 || keysym == 0xFE20) {  // Tab; Shift+Tab
    if (press) TabToNextControl(*focus, shift || keysym == 0xFE20);
    return;
  }
  if (focus->kind == WindowKind::kTrackbar) {
    TrackbarKey(*focus, keysym, press);
  } else if (focus->kind == WindowKind::kEdit && press) {
    EditKey(display, *focus, keysym, event.state, TypedText(keysym));
  }
}

void OnPointer(Display& display, xcb_window_t xid, UINT message, int x, int y, uint16_t state) {
  Window* window = Find(HandleOf(xid));
  if (window == nullptr || !InModalBox(*window)) return;
  WPARAM keys = 0;
  if ((state & XCB_MOD_MASK_SHIFT) != 0) keys |= MK_SHIFT;
  if ((state & XCB_MOD_MASK_CONTROL) != 0) keys |= MK_CONTROL;
  // A click takes the X keyboard focus back to the window's controls.
  if (message == WM_LBUTTONDOWN && Find(System().focus) != nullptr &&
      window->kind != WindowKind::kTrackbar && window->kind != WindowKind::kEdit)
    FocusOnScreen(display, *Find(System().focus));
  SendToWindow(HandleOf(xid), message, keys, PointParam(x, y));
}

void AnswerSelectionRequest(Display& display, const xcb_selection_request_event_t& request) {
  const WindowSystem& system = System();
  const std::string& text =
      request.selection == display.atoms.clipboard ? system.clipboardText : system.primaryText;
  xcb_selection_notify_event_t reply{};
  reply.response_type = XCB_SELECTION_NOTIFY;
  reply.time = request.time;
  reply.requestor = request.requestor;
  reply.selection = request.selection;
  reply.target = request.target;
  reply.property = request.property != XCB_ATOM_NONE ? request.property : request.target;
  if (request.target == display.atoms.targets) {
    const xcb_atom_t targets[] = {display.atoms.targets, display.atoms.utf8String, XCB_ATOM_STRING};
    xcb_change_property(display.connection, XCB_PROP_MODE_REPLACE, request.requestor,
                        reply.property, XCB_ATOM_ATOM, 32, 3, targets);
  } else if (request.target == display.atoms.utf8String || request.target == XCB_ATOM_STRING) {
    xcb_change_property(display.connection, XCB_PROP_MODE_REPLACE, request.requestor,
                        reply.property, request.target, 8, static_cast<uint32_t>(text.size()),
                        text.data());
  } else {
    reply.property = XCB_ATOM_NONE;
  }
  xcb_send_event(display.connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&reply));
}

void OnSelectionNotify(Display& display, const xcb_selection_notify_event_t& event) {
  Window* edit = Find(HandleOf(event.requestor));
  if (edit == nullptr || edit->kind != WindowKind::kEdit || event.property == XCB_ATOM_NONE) return;
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(display.connection,
                             xcb_get_property(display.connection, 1, event.requestor,
                                              event.property, XCB_GET_PROPERTY_TYPE_ANY, 0, 65536),
                             nullptr);
  if (reply == nullptr) return;
  const std::string text(static_cast<const char*>(xcb_get_property_value(reply)),
                         static_cast<std::size_t>(xcb_get_property_value_length(reply)));
  std::free(reply);
  EditPaste(*edit, text);
}

void HandleEvent(Display& display, xcb_generic_event_t* event) {
  WindowSystem& system = System();
  switch (event->response_type & 0x7F) {
    case XCB_EXPOSE: {
      const auto* expose = reinterpret_cast<xcb_expose_event_t*>(event);
      if (Window* window = Find(HandleOf(expose->window))) window->exposed = true;
      break;
    }
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
      const auto* button = reinterpret_cast<xcb_button_press_event_t*>(event);
      const bool press = (event->response_type & 0x7F) == XCB_BUTTON_PRESS;
      UINT message = 0;
      if (button->detail == 1) message = press ? WM_LBUTTONDOWN : WM_LBUTTONUP;
      if (button->detail == 2) message = press ? WM_MBUTTONDOWN : WM_MBUTTONUP;
      if (button->detail == 3) message = press ? WM_RBUTTONDOWN : WM_RBUTTONUP;
      if (message != 0)
        OnPointer(display, button->event, message, button->event_x, button->event_y, button->state);
      break;
    }
    case XCB_MOTION_NOTIFY: {
      const auto* motion = reinterpret_cast<xcb_motion_notify_event_t*>(event);
      OnPointer(display, motion->event, WM_MOUSEMOVE, motion->event_x, motion->event_y,
                motion->state);
      break;
    }
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
      OnKey(display, *reinterpret_cast<xcb_key_press_event_t*>(event),
            (event->response_type & 0x7F) == XCB_KEY_PRESS);
      break;
    case XCB_MAP_NOTIFY: {
      const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
      // A host may show the settings window with its own connection: it is shown all the same.
      Window* window = Find(HandleOf(map->window));
      if (window != nullptr && (window->style & WS_VISIBLE) == 0) {
        window->style |= WS_VISIBLE;
        InvalidateTree(*window);
      }
      if (system.modalBox != nullptr && HandleOf(map->window) == system.modalBox)
        xcb_set_input_focus(display.connection, XCB_INPUT_FOCUS_PARENT, map->window,
                            XCB_CURRENT_TIME);
      break;
    }
    case XCB_UNMAP_NOTIFY: {
      const auto* unmap = reinterpret_cast<xcb_unmap_notify_event_t*>(event);
      if (Window* window = Find(HandleOf(unmap->window))) window->style &= ~WS_VISIBLE;
      break;
    }
    case XCB_CLIENT_MESSAGE: {
      const auto* client = reinterpret_cast<xcb_client_message_event_t*>(event);
      Window* window = Find(HandleOf(client->window));
      if (window != nullptr && client->type == display.atoms.wmProtocols &&
          client->data.data32[0] == display.atoms.wmDeleteWindow) {
        if (window->kind == WindowKind::kMessageBox)
          MessageBoxKey(*window, 0xFF1B, false);  // as Escape
        else
          SendToWindow(HandleOf(client->window), WM_CLOSE, 0, 0);
      }
      break;
    }
    case XCB_DESTROY_NOTIFY: {
      // Destroyed by another client, with one of its own windows that held ours: ours go too,
      // from the topmost of ours down.
      const auto* destroyed = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
      Window* window = Find(HandleOf(destroyed->window));
      if (window == nullptr || window->destroying) break;
      while (window->parentIsOurs && Find(window->parent) != nullptr) window = Find(window->parent);
      Destroy(window, true);
      break;
    }
    case XCB_SELECTION_REQUEST:
      AnswerSelectionRequest(display, *reinterpret_cast<xcb_selection_request_event_t*>(event));
      break;
    case XCB_SELECTION_NOTIFY:
      OnSelectionNotify(display, *reinterpret_cast<xcb_selection_notify_event_t*>(event));
      break;
    case XCB_SELECTION_CLEAR: {
      const auto* clear = reinterpret_cast<xcb_selection_clear_event_t*>(event);
      (clear->selection == display.atoms.clipboard ? system.clipboardText : system.primaryText)
          .clear();
      break;
    }
  }
}

// Paints every shown window marked for painting, and copies the pictures of those the server
// lost, as the platform does once a thread's queue is empty.
void PaintPending() {
  std::vector<HWND> pending;
  for (const auto& [xid, window] : System().windows)
    if ((window->invalid || window->exposed) && Shown(*window)) pending.push_back(HandleOf(xid));
  for (HWND handle : pending) {
    Window* window = Find(handle);
    if (window == nullptr) continue;
    if (window->invalid || window->pixels == nullptr)
      SendToWindow(handle, WM_PAINT, 0, 0);
    else
      Present(*window);
  }
}

// Milliseconds until the timer is due (0 when it is), -1 without one.
int TimerDue() {
  const WindowSystem& system = System();
  if (system.repeating == nullptr) return -1;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      system.repeatAt - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<int64_t>(0, left.count()));
}

void RunTimer() {
  WindowSystem& system = System();
  if (TimerDue() != 0) return;
  Window* trackbar = Find(system.repeating);
  if (trackbar == nullptr || !trackbar->paging) {
    StopRepeat();
    return;
  }
  StartRepeat(system.repeating, kRepeatInterval);
  TrackbarPage(*trackbar);
}

bool Dispatch(Display& display) {
  WindowSystem& system = System();
  for (;;) {
    bool busy = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(display.connection)) {
      busy = true;
      HandleEvent(display, event);
      std::free(event);
    }
    std::deque<PostedMessage> posted;
    posted.swap(system.posted);
    busy = busy || !posted.empty();
    for (const PostedMessage& message : posted)
      SendToWindow(message.window, message.message, message.wParam, message.lParam);
    RunTimer();
    PaintPending();
    xcb_flush(display.connection);
    // Waiting for a reply (painting, a selection, a geometry) reads whatever events arrived
    // before it into the connection's queue, where a poll of the descriptor no longer sees them.
    if (xcb_generic_event_t* queued = xcb_poll_for_queued_event(display.connection)) {
      busy = true;
      HandleEvent(display, queued);
      std::free(queued);
    }
    if (!busy) break;
  }
  return xcb_connection_has_error(display.connection) == 0;
}

void Wait(Display& display, int timeoutMilliseconds) {
  const int due = TimerDue();
  if (due >= 0 && (timeoutMilliseconds < 0 || due < timeoutMilliseconds)) timeoutMilliseconds = due;
  pollfd descriptor = {xcb_get_file_descriptor(display.connection), POLLIN, 0};
  poll(&descriptor, 1, timeoutMilliseconds);
}

// The message box's layout, in pixels of the dialog font's base units.
struct BoxButton {
  int id;
  const PluginChar* caption;
};

std::vector<BoxButton> ButtonsOf(UINT flags) {
  if ((flags & 0x0F) == MB_YESNOCANCEL)
    return {{IDYES, BANDREJECT_TEXT("Yes")},
            {IDNO, BANDREJECT_TEXT("No")},
            {IDCANCEL, BANDREJECT_TEXT("Cancel")}};
  return {{IDOK, BANDREJECT_TEXT("OK")}};
}

struct BoxLayout {
  int width, height;
  WindowRect icon, text;
  std::vector<WindowRect> buttons;
};

BoxLayout LayOutBox(Display& display, const std::string& text, std::size_t buttonCount) {
  cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  cairo_t* cr = cairo_create(probe);
  SelectDialogFont(display, cr);
  int textWidth = 0;
  int lines = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.substr(start, end - start).c_str(), &extents);
    textWidth = std::max(textWidth, static_cast<int>(std::ceil(extents.x_advance)));
    ++lines;
    start = end + 1;
  }
  cairo_destroy(cr);
  cairo_surface_destroy(probe);
  const int unitX = display.baseUnitX;
  const int unitY = display.baseUnitY;
  const int icon = 32 * unitY / 13;
  const int margin = 2 * unitX;
  const int textHeight = lines * unitY;
  const int top = margin + std::max(0, (icon - textHeight) / 2);
  const int buttonWidth = 50 * unitX / 4;
  const int buttonHeight = 14 * unitY / 8;
  const int gap = unitX;
  const int count = static_cast<int>(buttonCount);
  const int row = count * buttonWidth + (count - 1) * gap;
  BoxLayout layout{};
  layout.icon = {margin, margin, margin + icon, margin + icon};
  layout.text = {layout.icon.right + margin, top, layout.icon.right + margin + textWidth,
                 top + textHeight};
  layout.width = std::max(layout.text.right + margin, row + 2 * margin);
  const int buttonTop = std::max(layout.icon.bottom, layout.text.bottom) + margin;
  for (int i = 0; i < count; ++i) {
    const int left = (layout.width - row) / 2 + i * (buttonWidth + gap);
    layout.buttons.push_back({left, buttonTop, left + buttonWidth, buttonTop + buttonHeight});
  }
  layout.height = buttonTop + buttonHeight + margin;
  return layout;
}

int ScaleRoundedDialog(int value, bool horizontal) {
  Display* display = OpenDisplay();
  const int unitX = display != nullptr ? display->baseUnitX : 7;
  const int unitY = display != nullptr ? display->baseUnitY : 13;
  return horizontal ? ScaleRounded(value, unitX, 4) : ScaleRounded(value, unitY, 8);
}

}  // namespace

WindowSystem& System() {
  static WindowSystem system;
  return system;
}

void StartRepeat(HWND trackbar, int milliseconds) {
  WindowSystem& system = System();
  system.repeating = trackbar;
  system.repeatAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
}

void StopRepeat() { System().repeating = nullptr; }

Display* OpenDisplay() {
  static Display display;
  static bool tried = false;
  if (!tried) {
    tried = true;
    if (!Connect(display)) display.connection = nullptr;
  }
  if (display.connection == nullptr || xcb_connection_has_error(display.connection)) return nullptr;
  return &display;
}

Window* Find(HWND handle) {
  if (handle == nullptr) return nullptr;
  auto& windows = System().windows;
  auto found = windows.find(WindowOf(handle));
  return found != windows.end() ? found->second.get() : nullptr;
}

bool Shown(const Window& window) {
  for (const Window* at = &window; at != nullptr; at = Find(at->parent))
    if ((at->style & WS_VISIBLE) == 0) return false;
  return true;
}

void SendNotify(Window& control, UINT code) {
  if (control.parent == nullptr) return;
  const WPARAM wParam = (static_cast<WPARAM>(code) << 16) | static_cast<uint16_t>(control.id);
  SendToWindow(control.parent, WM_COMMAND, wParam, static_cast<LPARAM>(control.xid));
}

void Scroll(Window& trackbar, UINT code) {
  const bool withPosition = code == TB_THUMBTRACK || code == TB_THUMBPOSITION;
  const WPARAM wParam =
      (withPosition ? static_cast<WPARAM>(static_cast<uint16_t>(trackbar.position)) << 16 : 0) |
      code;
  SendToWindow(trackbar.parent, WM_VSCROLL, wParam, static_cast<LPARAM>(trackbar.xid));
}

void Paint(Window& window) {
  window.invalid = false;
  window.exposed = false;
  const WindowRect client = GetClientRect(HandleOf(window.xid));
  const int width = std::max(client.right, 1);
  const int height = std::max(client.bottom, 1);
  if (!window.pixels || window.pixels->Width() != width || window.pixels->Height() != height) {
    window.pixels = std::make_unique<CRasterImage>(width, height);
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
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_surface_t* picture = window.pixels->Native().surface;
  cairo_surface_flush(picture);
  cairo_set_source_surface(cr, picture, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(window.onScreen);
}

int ConnectionDescriptor() {
  Display* display = OpenDisplay();
  return display != nullptr ? xcb_get_file_descriptor(display->connection) : -1;
}

bool DispatchEvents() {
  Display* display = OpenDisplay();
  return display != nullptr && Dispatch(*display);
}

bool SyncAndDispatch() {
  Display* display = OpenDisplay();
  if (display == nullptr) return false;
  std::free(xcb_get_input_focus_reply(display->connection, xcb_get_input_focus(display->connection),
                                      nullptr));
  return Dispatch(*display);
}

int TimeToNextDispatch() {
  if (!System().posted.empty()) return 0;
  return TimerDue();
}

bool WaitForEvents(int timeoutMilliseconds) {
  Display* display = OpenDisplay();
  if (display == nullptr) return false;
  if (!System().posted.empty()) return true;
  Wait(*display, timeoutMilliseconds);
  return xcb_connection_has_error(display->connection) == 0;
}

HWND CreateTopLevelWindow(const WindowText& title, int width, int height, IWindowTarget* target) {
  Display* display = OpenDisplay();
  if (display == nullptr) return nullptr;
  Window* window = NewWindow(*display, nullptr, kChildClass, title, 0, 0, {0, 0, width, height});
  if (window == nullptr) return nullptr;
  window->kind = WindowKind::kDialog;  // painted as a dialog's face
  window->target = target;
  SetTitleProperty(*display, window->xid, Utf8Of(title));
  xcb_change_property(display->connection, XCB_PROP_MODE_REPLACE, window->xid,
                      display->atoms.wmProtocols, XCB_ATOM_ATOM, 32, 1,
                      &display->atoms.wmDeleteWindow);
  return HandleOf(window->xid);
}

bool DisplayAvailable() { return OpenDisplay() != nullptr; }

void PlaceWindow(HWND handle, const WindowRect& rect) {
  Window* window = Find(handle);
  Display* display = OpenDisplay();
  if (window == nullptr || display == nullptr) return;
  const int width = std::max(1, rect.right - rect.left);
  const int height = std::max(1, rect.bottom - rect.top);
  window->rect = {rect.left, rect.top, rect.left + width, rect.top + height};
  const uint32_t values[] = {static_cast<uint32_t>(rect.left), static_cast<uint32_t>(rect.top),
                             static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
  xcb_configure_window(display->connection, window->xid,
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                           XCB_CONFIG_WINDOW_HEIGHT,
                       values);
  window->invalid = window->erase = true;
}

void SetTitle(HWND handle, const WindowText& title) {
  Window* window = Find(handle);
  Display* display = OpenDisplay();
  if (window == nullptr || display == nullptr) return;
  window->text = title;
  SetTitleProperty(*display, window->xid, Utf8Of(title));
  xcb_flush(display->connection);
}

int BaseUnitX() {
  Display* display = OpenDisplay();
  return display != nullptr ? display->baseUnitX : 7;
}

int BaseUnitY() {
  Display* display = OpenDisplay();
  return display != nullptr ? display->baseUnitY : 13;
}

}  // namespace x11

using x11::Display;
using x11::Find;
using x11::HandleOf;
using x11::OpenDisplay;
using x11::System;
using x11::Window;
using x11::WindowKind;
using x11::WindowOf;

HWND CreateDialogFromTemplate(const DialogTemplate& dialog, HWND parent, IWindowTarget* target) {
  Display* display = OpenDisplay();
  // A child window needs a parent.
  if (display == nullptr || ((dialog.style & WS_CHILD) != 0 && parent == nullptr)) return nullptr;
  const WindowRect size = {0, 0, x11::ScaleRoundedDialog(dialog.cx, true),
                           x11::ScaleRoundedDialog(dialog.cy, false)};
  Window* window = x11::NewWindow(*display, parent, x11::kDialogClass, WindowText(), 0,
                                  dialog.style & ~WS_VISIBLE, size);
  if (window == nullptr) return nullptr;
  const HWND handle = HandleOf(window->xid);
  HWND firstTabStop = nullptr;
  for (std::size_t i = 0; i < dialog.controlCount; ++i) {
    const DialogControlTemplate& control = dialog.controls[i];
    const WindowRect rect = MapDialogRect(
        handle, {control.x, control.y, control.x + control.cx, control.y + control.cy});
    Window* child = x11::NewWindow(*display, handle, control.className, control.caption,
                                   static_cast<int>(control.id), control.style, rect);
    if (child != nullptr && firstTabStop == nullptr && (control.style & WS_TABSTOP) != 0)
      firstTabStop = HandleOf(child->xid);
  }
  window->target = target;
  const LRESULT setFocus =
      SendToWindow(handle, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTabStop), 0);
  if (Find(handle) == nullptr) return nullptr;
  if (setFocus != 0 && firstTabStop != nullptr && Find(firstTabStop) != nullptr)
    SetFocus(firstTabStop);
  if ((dialog.style & WS_VISIBLE) != 0) ShowWindow(handle, true);
  return handle;
}

HWND CreateChildWindow(HWND parent, int id, const WindowRect& rect, IWindowTarget* target) {
  Display* display = OpenDisplay();
  if (display == nullptr || parent == nullptr) return nullptr;
  Window* window =
      x11::NewWindow(*display, parent, x11::kChildClass, WindowText(), id, WS_CHILD, rect);
  if (window == nullptr) return nullptr;
  window->target = target;
  return HandleOf(window->xid);
}

void DetachWindowTarget(HWND window) {
  if (Window* own = Find(window)) own->target = nullptr;
}

void DestroyWindow(HWND window) { x11::Destroy(Find(window), false); }

bool IsWindow(HWND window) { return Find(window) != nullptr; }

LRESULT SendToWindow(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* window = Find(handle);
  if (window == nullptr) return 0;
  if (window->target != nullptr) {
    LRESULT result = 0;
    if (window->target->OnWindowMessage(handle, message, wParam, lParam, result)) return result;
    window = Find(handle);
    if (window == nullptr) return 0;
  }
  return x11::DefaultMessage(*window, message, wParam, lParam);
}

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
  event.data.data32[0] = message;
  event.data.data32[1] = static_cast<uint32_t>(wParam);
  event.data.data32[2] = static_cast<uint32_t>(lParam);
  xcb_send_event(display->connection, 0, WindowOf(window), XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(display->connection);
  return true;
}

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

void WriteWindowText(HWND window, const WindowText& text) {
  SendToWindow(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

WindowRect GetClientRect(HWND window) {
  Window* own = Find(window);
  if (own == nullptr) return {};
  return {0, 0, own->rect.right - own->rect.left, own->rect.bottom - own->rect.top};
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

bool IsWindowVisible(HWND window) {
  Window* own = Find(window);
  return own != nullptr && (own->style & WS_VISIBLE) != 0;
}

void InvalidateWindow(HWND handle, bool erase) {
  Window* window = Find(handle);
  if (window == nullptr) return;
  window->invalid = true;
  window->erase = window->erase || erase;
}

void RedrawWindowNow(HWND handle) {
  InvalidateWindow(handle, true);
  Window* window = Find(handle);
  if (window != nullptr && x11::Shown(*window)) SendToWindow(handle, WM_PAINT, 0, 0);
}

HWND SetFocus(HWND window) {
  x11::WindowSystem& system = System();
  HWND previous = system.focus;
  Window* own = Find(window);
  if (window != nullptr && own == nullptr) return nullptr;
  if (own != nullptr)
    if (Display* display = OpenDisplay()) x11::FocusOnScreen(*display, *own);
  if (previous == window) return previous;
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

void ReleaseCapture() {
  System().capture = nullptr;
  if (Display* display = OpenDisplay()) {
    xcb_ungrab_pointer(display->connection, XCB_CURRENT_TIME);
    xcb_flush(display->connection);
  }
}

HWND GetCapture() { return System().capture; }

int ShowMessageBox(HWND owner, const WindowText& text, UINT flags) {
  Display* display = OpenDisplay();
  if (display == nullptr) return 0;
  x11::WindowSystem& system = System();
  const std::vector<x11::BoxButton> buttons = x11::ButtonsOf(flags);
  const x11::BoxLayout layout = x11::LayOutBox(*display, x11::Utf8Of(text), buttons.size());
  // Centred over the owner's top-level window.
  int left = 0;
  int top = 0;
  xcb_window_t topLevel = XCB_WINDOW_NONE;
  if (owner != nullptr) {
    topLevel = x11::TopLevelOf(*display, WindowOf(owner));
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(
        display->connection, xcb_get_geometry(display->connection, topLevel), nullptr);
    if (geometry != nullptr) {
      left = geometry->x + (geometry->width - layout.width) / 2;
      top = geometry->y + (geometry->height - layout.height) / 2;
      std::free(geometry);
    }
  }
  Window* box =
      x11::NewWindow(*display, nullptr, x11::kDialogClass, text, 0, 0,
                     {std::max(0, left), std::max(0, top), std::max(0, left) + layout.width,
                      std::max(0, top) + layout.height});
  if (box == nullptr) return 0;
  box->kind = WindowKind::kMessageBox;
  box->style = flags;  // the icon it shows
  const HWND handle = HandleOf(box->xid);
  xcb_connection_t* connection = display->connection;
  x11::SetTitleProperty(*display, box->xid, x11::kCaption);
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, box->xid, display->atoms.wmProtocols,
                      XCB_ATOM_ATOM, 32, 1, &display->atoms.wmDeleteWindow);
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, box->xid, display->atoms.netWmWindowType,
                      XCB_ATOM_ATOM, 32, 1, &display->atoms.netWmWindowTypeDialog);
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, box->xid, display->atoms.netWmState,
                      XCB_ATOM_ATOM, 32, 1, &display->atoms.netWmStateModal);
  if (topLevel != XCB_WINDOW_NONE)
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, box->xid, XCB_ATOM_WM_TRANSIENT_FOR,
                        XCB_ATOM_WINDOW, 32, 1, &topLevel);
  Window* label = x11::NewWindow(*display, handle, x11::kStaticClass, text, 0xFFFF,
                                 WS_CHILD | WS_VISIBLE | SS_LEFT, layout.text);
  // Other clients (assistive tools, tests) read the box's text from its label's name.
  if (label != nullptr) x11::SetTitleProperty(*display, label->xid, x11::Utf8Of(text));
  for (std::size_t i = 0; i < buttons.size(); ++i)
    x11::NewWindow(*display, handle, x11::kButtonClass, buttons[i].caption, buttons[i].id,
                   WS_CHILD | WS_VISIBLE | WS_TABSTOP, layout.buttons[i]);

  const HWND previousBox = system.modalBox;
  system.modalBox = handle;
  ShowWindow(handle, true);
  // The owner's windows take no input meanwhile: this loop runs until the box is closed.
  for (;;) {
    if (!x11::Dispatch(*display)) break;
    Window* shown = Find(handle);
    if (shown == nullptr || shown->result != 0) break;
    x11::Wait(*display, -1);
  }
  Window* shown = Find(handle);
  // A box that went without an answer (its display gone) counts as cancelled.
  const int result = shown != nullptr && shown->result != 0 ? shown->result : buttons.back().id;
  system.modalBox = previousBox;
  DestroyWindow(handle);
  xcb_flush(connection);
  return result;
}

}  // namespace platform

extern "C" {

int WindowEventsDescriptor(void) { return platform::x11::ConnectionDescriptor(); }

int DispatchWindowEvents(void) { return platform::x11::DispatchEvents() ? 1 : 0; }

int WindowEventsTimeout(void) { return platform::x11::TimeToNextDispatch(); }

}  // extern "C"
