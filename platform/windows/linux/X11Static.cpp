// The X11 window layer's static text: lines at the left, centred or at the right.
#include <cmath>

#include "X11Layer.h"
#include "X11Painting.h"

namespace platform::x11 {

void PaintStatic(Display& display, cairo_t* cr, const Window& label) {
  const int width = ClientWidth(label);
  Fill(cr, 0, 0, width, ClientHeight(label), kFace);
  double top = 0;
  for (const std::string& line : Lines(Utf8Of(label.text))) {
    double left = 0;
    const double lineWidth = TextWidth(cr, line);
    if ((label.style & 0x3) == SS_CENTER) left = std::floor((width - lineWidth) / 2);
    if ((label.style & 0x3) == 0x2) left = width - lineWidth;  // SS_RIGHT
    Text(cr, left, top, line, kBlack);
    top += display.baseUnitY;
  }
}

}  // namespace platform::x11
