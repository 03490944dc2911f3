// The X11 window layer's push button: pressed while the pointer holds it, clicked when it is
// let go over it.
#include <cmath>

#include "X11Layer.h"
#include "X11Painting.h"

namespace platform::x11 {

void PaintButton(cairo_t* cr, const Window& button) {
  const int width = ClientWidth(button);
  const int height = ClientHeight(button);
  Fill(cr, 0, 0, width, height, button.pressed ? kThumbPressed : kWhite);
  Frame(cr, 0, 0, width, height, HasFocus(button) ? kHighlight : kEdge);
  const std::string caption = Utf8Of(button.text);
  cairo_font_extents_t font;
  cairo_font_extents(cr, &font);
  Text(cr, std::floor((width - TextWidth(cr, caption)) / 2),
       std::floor((height - font.ascent - font.descent) / 2), caption, kBlack);
  if (HasFocus(button)) FocusDots(cr, 3, 3, width - 3, height - 3);
}

// The push button's own default procedure: the pointer presses it.
LRESULT ButtonMessage(Window& button, UINT message, LPARAM lParam) {
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP || message == WM_MOUSEMOVE) {
    ButtonPointer(button, message, static_cast<int16_t>(LOWORD(lParam)),
                  static_cast<int16_t>(HIWORD(lParam)));
  }
  return 0;
}

void ButtonPointer(Window& button, UINT message, int x, int y) {
  const bool inside = x >= 0 && y >= 0 && x < ClientWidth(button) && y < ClientHeight(button);
  if (message == WM_LBUTTONDOWN) {
    button.pressed = true;
  } else if (message == WM_MOUSEMOVE) {
    button.pressed = inside;
  } else if (message == WM_LBUTTONUP) {
    const bool clicked = button.pressed && inside;
    button.pressed = false;
    if (clicked) {
      if (Window* box = Find(button.parent); box != nullptr && box->kind == WindowKind::kMessageBox)
        box->result = button.id;
      else
        SendNotify(button, 0);  // BN_CLICKED
    }
  }
  button.invalid = true;
}

}  // namespace platform::x11
