// The X11 window layer's message box: a modal top-level window over its owner's, with an icon,
// the text and its buttons, laid out in the dialog font's base units; it runs its own loop until
// a button closes it.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "X11Layer.h"
#include "X11Painting.h"

namespace platform::x11 {
namespace {

const char kCaption[] = "BandReject";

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

bool ManagedByWindowManager(Display& display, xcb_window_t window) {
  xcb_get_property_reply_t* state = xcb_get_property_reply(
      display.connection,
      xcb_get_property(display.connection, 0, window, display.atoms.wmState, XCB_ATOM_ANY, 0, 0),
      nullptr);
  const bool managed = state != nullptr && state->type != XCB_ATOM_NONE;
  std::free(state);
  return managed;
}

// The top-level window that holds the owner, as the window manager sees top-level windows: the
// topmost of ours, or, for a window of ours inside another client's, the first window above it
// that the manager manages (WM_STATE), not the frame the manager put around it; without a
// manager, the window just below the root.
xcb_window_t TopLevelOf(Display& display, HWND owner) {
  const Window* own = Find(owner);
  while (own != nullptr && own->parentIsOurs) own = Find(own->parent);
  if (own != nullptr && own->parent == nullptr) return own->xid;
  xcb_window_t window = own != nullptr ? WindowOf(own->parent) : WindowOf(owner);
  for (;;) {
    if (ManagedByWindowManager(display, window)) return window;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(
        display.connection, xcb_query_tree(display.connection, window), nullptr);
    if (tree == nullptr) return XCB_WINDOW_NONE;
    const xcb_window_t parent = tree->parent;
    std::free(tree);
    if (parent == display.screen->root || parent == XCB_WINDOW_NONE) return window;
    window = parent;
  }
}

// Where the box stands centred on the window, in the root's coordinates.
WindowRect CentredOn(Display& display, xcb_window_t window, int width, int height) {
  int left = 0;
  int top = 0;
  xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(
      display.connection, xcb_get_geometry(display.connection, window), nullptr);
  xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
      display.connection,
      xcb_translate_coordinates(display.connection, window, display.screen->root, 0, 0), nullptr);
  if (geometry != nullptr && origin != nullptr) {
    left = origin->dst_x + (geometry->width - width) / 2;
    top = origin->dst_y + (geometry->height - height) / 2;
  }
  std::free(geometry);
  std::free(origin);
  left = std::max(0, left);
  top = std::max(0, top);
  return {left, top, left + width, top + height};
}

// The exclamation icon: a yellow warning triangle with a black mark.
void PaintExclamation(cairo_t* cr, double left, double top, double size) {
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  cairo_move_to(cr, left + size / 2, top + 1);
  cairo_line_to(cr, left + size - 1, top + size - 2);
  cairo_line_to(cr, left + 1, top + size - 2);
  cairo_close_path(cr);
  SetColour(cr, kWarningYellow);
  cairo_fill_preserve(cr);
  SetColour(cr, Rgb(0x7A5C00));
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);
  SetColour(cr, kBlack);
  const double mark = size / 10;
  cairo_rectangle(cr, left + size / 2 - mark / 2, top + size * 0.3, mark, size * 0.35);
  cairo_rectangle(cr, left + size / 2 - mark / 2, top + size * 0.72, mark, mark);
  cairo_fill(cr);
  cairo_restore(cr);
}

// The question icon: a blue disc with a white question mark.
void PaintQuestion(cairo_t* cr, double left, double top, double size) {
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  cairo_arc(cr, left + size / 2, top + size / 2, size / 2 - 1, 0, 2 * M_PI);
  SetColour(cr, kHighlight);
  cairo_fill(cr);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, size * 0.7);
  cairo_text_extents_t mark;
  cairo_text_extents(cr, "?", &mark);
  SetColour(cr, kWhite);
  cairo_move_to(cr, left + (size - mark.width) / 2 - mark.x_bearing,
                top + (size - mark.height) / 2 - mark.y_bearing);
  cairo_show_text(cr, "?");
  cairo_restore(cr);
}

}  // namespace

std::vector<Window*> BoxButtons(const Window& box) {
  std::vector<Window*> buttons;
  for (HWND child : box.children)
    if (Window* button = Find(child); button != nullptr && button->kind == WindowKind::kButton)
      buttons.push_back(button);
  return buttons;
}

void PaintMessageBox(Display& display, cairo_t* cr, const Window& box) {
  Fill(cr, 0, 0, ClientWidth(box), ClientHeight(box), kFace);
  const int margin = 2 * display.baseUnitX;
  const double size = 32.0 * display.baseUnitY / 13;
  if ((box.style & 0xF0) == MB_ICONEXCLAMATION) PaintExclamation(cr, margin, margin, size);
  if ((box.style & 0xF0) == MB_ICONQUESTION) PaintQuestion(cr, margin, margin, size);
}

void MessageBoxKey(Window& box, uint32_t keysym, bool shift) {
  const std::vector<Window*> buttons = BoxButtons(box);
  if (buttons.empty()) return;
  const std::size_t count = buttons.size();
  switch (keysym) {
    case 0xFF0D:  // Enter
    case 0xFF8D:  // Enter on the keypad
    case 0x20:    // Space
      box.result = buttons[std::min(box.focusedButton, count - 1)]->id;
      return;
    case 0xFF1B:  // Escape: Cancel where there is one; a box with only OK takes it as OK
      for (const Window* button : buttons)
        if (button->id == IDCANCEL) box.result = IDCANCEL;
      if (box.result == 0 && count == 1) box.result = buttons[0]->id;
      return;
    case 0xFF09:  // Tab
    case 0xFE20:  // Shift+Tab
    case 0xFF51:  // Left
    case 0xFF53:  // Right
    {
      const bool back = keysym == 0xFF51 || keysym == 0xFE20 || (keysym == 0xFF09 && shift);
      box.focusedButton = (box.focusedButton + (back ? count - 1 : 1)) % count;
      for (Window* button : buttons) button->invalid = true;
      return;
    }
  }
}

}  // namespace platform::x11

namespace platform {

// The window system's operation, over the layer's own names.
using namespace x11;

int ShowMessageBox(HWND owner, const WindowText& text, UINT flags) {
  Display* display = OpenDisplay();
  if (display == nullptr) return 0;
  x11::WindowSystem& system = System();
  const std::vector<x11::BoxButton> buttons = x11::ButtonsOf(flags);
  const x11::BoxLayout layout = x11::LayOutBox(*display, x11::Utf8Of(text), buttons.size());
  // Centred over the owner's top-level window, and held over it by the window manager.
  const xcb_window_t topLevel =
      owner != nullptr ? x11::TopLevelOf(*display, owner) : xcb_window_t{XCB_WINDOW_NONE};
  const WindowRect place = topLevel != XCB_WINDOW_NONE
                               ? x11::CentredOn(*display, topLevel, layout.width, layout.height)
                               : WindowRect{0, 0, layout.width, layout.height};
  Window* box = x11::NewWindow(*display, nullptr, x11::kDialogClass, text, 0, 0, place);
  if (box == nullptr) return 0;
  box->kind = WindowKind::kMessageBox;
  box->style = flags;  // the icon it shows
  const HWND handle = HandleOf(box->xid);
  xcb_connection_t* connection = display->connection;
  x11::WriteTitleProperty(*display, box->xid, x11::kCaption);
  x11::WriteTopLevelProperties(*display, box->xid);
  x11::WriteFixedSize(*display, box->xid, layout.width, layout.height, topLevel != XCB_WINDOW_NONE);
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
  if (label != nullptr) x11::WriteTitleProperty(*display, label->xid, x11::Utf8Of(text));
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
    // A signal or the host's stop ends the box unanswered, so that the host can act on it.
    if (!x11::Wait(*display, -1)) break;
  }
  Window* shown = Find(handle);
  // A box that went without an answer (its display gone, a stop) counts as cancelled.
  const int result = shown != nullptr && shown->result != 0 ? shown->result : buttons.back().id;
  system.modalBox = previousBox;
  DestroyWindow(handle);
  xcb_flush(connection);
  return result;
}

}  // namespace platform
