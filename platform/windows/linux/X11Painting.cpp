// What the X11 window layer's controls draw with: Cairo in the colours and proportions of the
// platform's light theme, the dialog font, and each kind of window painted by its control.
#include "X11Painting.h"

#include <cmath>

#include "X11Layer.h"

namespace platform::x11 {

void SetColour(cairo_t* cr, Colour colour) {
  cairo_set_source_rgb(cr, colour.red, colour.green, colour.blue);
}

void Fill(cairo_t* cr, double left, double top, double right, double bottom, Colour colour) {
  if (right <= left || bottom <= top) return;
  SetColour(cr, colour);
  cairo_rectangle(cr, left, top, right - left, bottom - top);
  cairo_fill(cr);
}

void Frame(cairo_t* cr, int left, int top, int right, int bottom, Colour colour) {
  Fill(cr, left, top, right, top + 1, colour);
  Fill(cr, left, bottom - 1, right, bottom, colour);
  Fill(cr, left, top, left + 1, bottom, colour);
  Fill(cr, right - 1, top, right, bottom, colour);
}

// The focus rectangle: every other pixel of the frame.
void FocusDots(cairo_t* cr, int left, int top, int right, int bottom) {
  SetColour(cr, kFocusDots);
  for (int x = left + 1; x < right; x += 2) {
    cairo_rectangle(cr, x, top, 1, 1);
    cairo_rectangle(cr, x, bottom - 1, 1, 1);
  }
  for (int y = top + 1; y < bottom; y += 2) {
    cairo_rectangle(cr, left, y, 1, 1);
    cairo_rectangle(cr, right - 1, y, 1, 1);
  }
  cairo_fill(cr);
}

double TextWidth(cairo_t* cr, const std::string& text) {
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  return extents.x_advance;
}

// Text with the top of its cell at top.
void Text(cairo_t* cr, double left, double top, const std::string& text, Colour colour) {
  cairo_font_extents_t font;
  cairo_font_extents(cr, &font);
  SetColour(cr, colour);
  cairo_move_to(cr, std::round(left), top + std::round(font.ascent));
  cairo_show_text(cr, text.c_str());
  cairo_new_path(cr);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? end : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (end == std::string::npos) return lines;
    start = end + 1;
  }
}

bool HasFocus(const Window& window) {
  // A message box keeps its buttons' focus to itself: the owner's focus stays where it was.
  const Window* box = Find(window.parent);
  if (window.kind == WindowKind::kButton && box != nullptr &&
      box->kind == WindowKind::kMessageBox) {
    const std::vector<Window*> buttons = BoxButtons(*box);
    return box->focusedButton < buttons.size() && buttons[box->focusedButton] == &window;
  }
  return System().focus == HandleOf(window.xid);
}

void SelectDialogFont(Display& display, cairo_t* cr) {
  // The template's face through fontconfig, which gives its default sans-serif face for a name
  // it does not know; the size is the one whose cell is the base unit's height.
  cairo_select_font_face(cr, "MS Shell Dlg", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  constexpr double kProbe = 100.0;
  cairo_set_font_size(cr, kProbe);
  cairo_font_extents_t probe;
  cairo_font_extents(cr, &probe);
  const double cell = probe.ascent + probe.descent;
  cairo_set_font_size(cr, cell > 0 ? display.baseUnitY * kProbe / cell : display.baseUnitY);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

void PaintControl(Display& display, Window& window, cairo_surface_t* surface) {
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  SelectDialogFont(display, cr);
  switch (window.kind) {
    case WindowKind::kTrackbar:
      PaintTrackbar(cr, window);
      break;
    case WindowKind::kEdit:
      PaintEdit(display, cr, window);
      break;
    case WindowKind::kStatic:
      PaintStatic(display, cr, window);
      break;
    case WindowKind::kButton:
      PaintButton(cr, window);
      break;
    case WindowKind::kMessageBox:
      PaintMessageBox(display, cr, window);
      break;
    case WindowKind::kDialog:
    case WindowKind::kChild:
      Fill(cr, 0, 0, ClientWidth(window), ClientHeight(window), kFace);
      break;
  }
  cairo_destroy(cr);
  cairo_surface_mark_dirty(surface);
}

}  // namespace platform::x11
