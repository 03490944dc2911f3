// Input to the X11 window layer's windows: keys to the focused control (Tab between a dialog's
// controls), the pointer to the window under it, and the X selections, which the edits copy to
// and paste from.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "X11Layer.h"

namespace platform::x11 {
namespace {

// True for every window while no box is open. Otherwise it climbs the parents until it meets the
// box, or until Find knows no further window.
bool InModalBox(const Window& window) {
  const HWND box = System().modalBox;
  if (box == nullptr) return true;
  for (const Window* at = &window; at != nullptr; at = Find(at->parent))
    if (HandleOf(at->xid) == box) return true;
  return false;
}

// Packs both into 16 bits each, y in the upper half. The casts through uint16_t keep a negative x
// from spilling into y: 5 and -1 give 0xFFFF0005, which EditMessage turns back into signed values.
LPARAM PointParam(int x, int y) {
  return static_cast<LPARAM>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) |
                             static_cast<uint16_t>(x));
}

// The stops are the dialog's visible children with WS_TABSTOP, in the order they were created.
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
  // Adding count before subtracting keeps the unsigned index from wrapping below zero: with three
  // stops, going back from 0 gives 2. When the focused control is not a stop itself, forwards
  // starts at the first and backwards at the last.
  index = backwards ? (index + count - 1) % count : (at == stops.end() ? 0 : (index + 1) % count);
  Window* next = stops[index];
  SetFocus(HandleOf(next->xid));
  // As the platform's dialogs do: an edit reached with the keyboard has its text selected.
  if (next->kind == WindowKind::kEdit) SendToWindow(HandleOf(next->xid), EM_SETSEL, 0, -1);
}

// The character a key types, in UTF-8; empty for keys that type none.
std::string TypedText(uint32_t keysym) {
  uint32_t code = 0;
  // Keysyms in the Latin-1 ranges equal their character codes; those from 0x01000000 on carry a
  // Unicode code point in the lower 24 bits. Arrows, Home and the like fall in neither and type
  // nothing.
  if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF))
    code = keysym;
  else if ((keysym & 0xFF000000u) == 0x01000000u)
    code = keysym & 0x00FFFFFFu;
  if (code == 0) return std::string();
  WindowText one;
  if (code >= 0x10000) {
    // A code point beyond 16 bits becomes a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which
    // gives 0xD83D and 0xDE00.
    code -= 0x10000;
    one.push_back(static_cast<PluginChar>(0xD800 + (code >> 10)));
    one.push_back(static_cast<PluginChar>(0xDC00 + (code & 0x3FF)));
  } else {
    one.push_back(static_cast<PluginChar>(code));
  }
  return Utf8Of(one);
}

}  // namespace

void OnKey(Display& display, const xcb_key_press_event_t& event, bool press) {
  WindowSystem& system = System();
  const bool shift = (event.state & XCB_MOD_MASK_SHIFT) != 0;
  uint32_t keysym = xcb_key_symbols_get_keysym(display.keySymbols, event.detail, shift ? 1 : 0);
  // A key with no symbol of its own under Shift (the arrows, Home, End) keeps its first one.
  if (keysym == XCB_NO_SYMBOL)
    keysym = xcb_key_symbols_get_keysym(display.keySymbols, event.detail, 0);
  // An open message box takes the keyboard whole: presses go to it, and releases are dropped
  // rather than passed to the focused control behind it.
  if (system.modalBox != nullptr) {
    Window* box = Find(system.modalBox);
    if (box != nullptr && press) MessageBoxKey(*box, keysym, shift);
    return;
  }
  Window* focus = Find(system.focus);
  if (focus == nullptr) return;
  if (keysym == 0xFF09 || keysym == 0xFE20) {  // Tab; Shift+Tab
    // Some layouts report Shift+Tab as a keysym of its own, 0xFE20, so either sign of it goes
    // backwards. The release is swallowed as well.
    if (press) TabToNextControl(*focus, shift || keysym == 0xFE20);
    return;
  }
  if (focus->kind == WindowKind::kTrackbar) {
    // A trackbar is told of releases too, while an edit acts on presses only.
    TrackbarKey(*focus, keysym, press);
  } else if (focus->kind == WindowKind::kEdit && press) {
    EditKey(display, *focus, keysym, event.state, TypedText(keysym));
  }
}

void OnPointer(Display& display, xcb_window_t xid, UINT message, int x, int y, uint16_t state) {
  Window* window = Find(HandleOf(xid));
  // While a message box is open, the pointer is ignored outside it and its children.
  if (window == nullptr || !InModalBox(*window)) return;
  WPARAM keys = 0;
  if ((state & XCB_MOD_MASK_SHIFT) != 0) keys |= MK_SHIFT;
  if ((state & XCB_MOD_MASK_CONTROL) != 0) keys |= MK_CONTROL;
  // A click takes the X keyboard focus back to the window's controls.
  if (message == WM_LBUTTONDOWN && Find(System().focus) != nullptr &&
      window->kind != WindowKind::kTrackbar && window->kind != WindowKind::kEdit)
    FocusOnScreen(display, *Find(System().focus));
  // The event counts screen pixels, the window its own. Rounding down rather than toward zero
  // keeps a point just outside negative: -1 at a scale of 2 becomes -1, not 0.
  const double scale = PixelScale(*window);
  SendToWindow(
      HandleOf(xid), message, keys,
      PointParam(static_cast<int>(std::floor(x / scale)), static_cast<int>(std::floor(y / scale))));
}

// Serves another client that pastes from us: the text is written to a property on its window
// before the notification, which tells it where to read.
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
  // Older clients may name no property; the convention is then to use the target's atom as the
  // property.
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
    // No property in the reply tells the requestor that the conversion was refused, so it does not
    // wait for data.
    reply.property = XCB_ATOM_NONE;
  }
  xcb_send_event(display.connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&reply));
}

void OnSelectionNotify(Display& display, const xcb_selection_notify_event_t& event) {
  Window* edit = Find(HandleOf(event.requestor));
  // The edit may have been destroyed since RequestPaste asked, and an owner that cannot supply the
  // text answers with no property.
  if (edit == nullptr || edit->kind != WindowKind::kEdit || event.property == XCB_ATOM_NONE) return;
  // The property is deleted as it is read, so it does not stay on the window. The length counts
  // units of four bytes, so at most 256 KiB are taken.
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(display.connection,
                             xcb_get_property(display.connection, 1, event.requestor,
                                              event.property, XCB_GET_PROPERTY_TYPE_ANY, 0, 65536),
                             nullptr);
  if (reply == nullptr) return;
  // The value lies inside the reply and has no terminating zero, so it is copied by length before
  // the reply is freed.
  const std::string text(static_cast<const char*>(xcb_get_property_value(reply)),
                         static_cast<std::size_t>(xcb_get_property_value_length(reply)));
  std::free(reply);
  EditPaste(*edit, text);
}

void RequestPaste(Display& display, Window& edit, xcb_atom_t selection) {
  const WindowSystem& system = System();
  // This client's own selection needs no round trip through the server.
  xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
      display.connection, xcb_get_selection_owner(display.connection, selection), nullptr);
  // Looks the owner up among our windows; any of them counts, since the text is kept for the whole
  // client and not for the window that copied it.
  const bool ours = owner != nullptr && Find(HandleOf(owner->owner)) != nullptr;
  std::free(owner);
  if (ours) {
    EditPaste(edit,
              selection == display.atoms.clipboard ? system.clipboardText : system.primaryText);
    return;
  }
  // Returns before the text is there: the owner's answer comes as an event, which
  // OnSelectionNotify reads, so the text replaces whatever is selected by then.
  xcb_convert_selection(display.connection, edit.xid, selection, display.atoms.utf8String,
                        display.atoms.transfer, XCB_CURRENT_TIME);
}

// Keeps the text on our side, since X stores only who owns a selection; AnswerSelectionRequest
// hands it out when a client asks.
void OwnSelection(Display& display, Window& window, xcb_atom_t selection, const std::string& text) {
  WindowSystem& system = System();
  (selection == display.atoms.clipboard ? system.clipboardText : system.primaryText) = text;
  xcb_set_selection_owner(display.connection, window.xid, selection, XCB_CURRENT_TIME);
}

}  // namespace platform::x11
