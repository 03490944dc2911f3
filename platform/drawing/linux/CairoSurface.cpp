/*
 * Draws lines, rectangles and text on a Cairo image. Pen, brush and current position are plain
 * members, read when something is drawn, while the font and the clip live in the Cairo context.
 * Rectangles and frames are built from FillPixels, and both text methods end in Text. Cairo has a
 * single source colour for all of these, so it is set anew before each fill, stroke or text.
 */
#include "CairoSurface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

CCairoSurface::CCairoSurface(cairo_surface_t* image) : cr_(cairo_create(image)) {
  // Both settings are needed: this one governs shapes and clips, the font options below govern
  // glyphs.
  cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  cairo_set_font_options(cr_, options);
  cairo_font_options_destroy(options);
  pen_ = SurfacePen{1, SurfaceColor{0, 0, 0}};
  brush_ = SurfaceBrush{false, SurfaceColor{255, 255, 255}};
  SetFont(SurfaceFont{"sans-serif", 13, 0, 400, 0, 0});
}

CCairoSurface::~CCairoSurface() { cairo_destroy(cr_); }

void CCairoSurface::SetPen(const SurfacePen& pen) { pen_ = pen; }

void CCairoSurface::SetBrush(const SurfaceBrush& brush) { brush_ = brush; }

void CCairoSurface::SetFont(const SurfaceFont& font) {
  // Unknown faces resolve, through fontconfig, to its default sans-serif face.
  cairo_select_font_face(cr_, font.face.c_str(), CAIRO_FONT_SLANT_NORMAL,
                         font.weight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  // Measured at a large size: hinted metrics of tiny sizes are rounded to whole pixels.
  constexpr double kProbe = 100.0;
  // The probe size must be set before the extents are read, here and for the "x" below; the final
  // matrix replaces it at the end.
  cairo_set_font_size(cr_, kProbe);
  cairo_font_extents_t probe;
  cairo_font_extents(cr_, &probe);
  // A negative height is the em size; a positive one the cell (ascent + descent).
  double size = font.height < 0 ? -font.height : font.height;
  // A cell height of 13 with ascent + descent of 125 at the probe size gives an em size of 13 *
  // 100 / 125 = 10.4.
  if (font.height > 0 && probe.ascent + probe.descent > 0) {
    size *= kProbe / (probe.ascent + probe.descent);
  }
  if (size == 0) size = 13;
  cairo_matrix_t matrix;
  cairo_matrix_init_scale(&matrix, size, size);
  if (font.width > 0) {
    // The average character width is taken as the advance of "x".
    cairo_text_extents_t x;
    cairo_text_extents(cr_, "x", &x);
    // Only the horizontal scale changes. A width of 8 with an advance of 50 at the probe size
    // gives 8 * 100 / 50 = 16.
    if (x.x_advance > 0) matrix.xx = font.width * kProbe / x.x_advance;
  }
  cairo_set_font_matrix(cr_, &matrix);
}

void CCairoSurface::MoveTo(PixelPoint point) { position_ = point; }

void CCairoSurface::LineTo(PixelPoint point) {
  const PixelPoint from = position_;
  // The position moves on before either branch draws, so the early return for wide lines keeps it
  // right too.
  position_ = point;
  if (pen_.width > 1) {
    // Wide lines: round ends, centred on the line, as a geometric pen draws them.
    const double center = pen_.width % 2 != 0 ? 0.5 : 0.0;
    // The half pixel centres odd widths on the pixel: width 3 at x = 10 spans 9 to 12, which is
    // pixels 9, 10 and 11. Width 2 spans 9 to 11, which is pixels 9 and 10.
    SetColor(pen_.color);
    cairo_set_line_width(cr_, pen_.width);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr_, from.x + center, from.y + center);
    cairo_line_to(cr_, point.x + center, point.y + center);
    cairo_stroke(cr_);
    return;
  }
  // Bresenham from the start point, the end point left out.
  const int32_t dx = std::abs(point.x - from.x);
  const int32_t dy = -std::abs(point.y - from.y);
  const int32_t sx = from.x < point.x ? 1 : -1;
  const int32_t sy = from.y < point.y ? 1 : -1;
  // From (0, 0) to (3, 1), dx = 3, dy = -1 and error starts at 2. The loop sets (0, 0), (1, 0) and
  // (2, 1), then stops at (3, 1) without setting it. Equal start and end points set nothing.
  int32_t error = dx + dy;
  int32_t x = from.x;
  int32_t y = from.y;
  SetColor(pen_.color);
  while (x != point.x || y != point.y) {
    cairo_rectangle(cr_, x, y, 1, 1);
    const int32_t twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x += sx;
    }
    if (twice <= dx) {
      error += dx;
      y += sy;
    }
  }
  cairo_fill(cr_);
}

// Takes the corners in either order. The outline lies wholly inside the rectangle, and the
// clamping keeps a pen thicker than the rectangle from spilling over; the inside is then empty and
// FillPixels skips it.
void CCairoSurface::Rectangle(const PixelRect& rect) {
  const int32_t left = std::min(rect.left, rect.right);
  const int32_t right = std::max(rect.left, rect.right);
  const int32_t top = std::min(rect.top, rect.bottom);
  const int32_t bottom = std::max(rect.top, rect.bottom);
  if (right - left < 1 || bottom - top < 1) return;
  const int32_t edge = pen_.width;
  if (!brush_.hollow)
    FillPixels(left + edge, top + edge, right - edge, bottom - edge, brush_.color);
  FillPixels(left, top, right, std::min(top + edge, bottom), pen_.color);
  FillPixels(left, std::max(bottom - edge, top), right, bottom, pen_.color);
  FillPixels(left, top, std::min(left + edge, right), bottom, pen_.color);
  FillPixels(std::max(right - edge, left), top, right, bottom, pen_.color);
}

// Uses neither pen nor brush. Unlike Rectangle it does not swap edges: an inverted or empty rect
// draws nothing.
void CCairoSurface::FrameRect(const PixelRect& rect, SurfaceColor color) {
  if (rect.right - rect.left < 1 || rect.bottom - rect.top < 1) return;
  FillPixels(rect.left, rect.top, rect.right, rect.top + 1, color);
  FillPixels(rect.left, rect.bottom - 1, rect.right, rect.bottom, color);
  FillPixels(rect.left, rect.top, rect.left + 1, rect.bottom, color);
  FillPixels(rect.right - 1, rect.top, rect.right, rect.bottom, color);
}

void CCairoSurface::DrawTextAt(PixelPoint point, const std::string& text) {
  Text(point.x, point.y, text);
}

void CCairoSurface::DrawTextInBox(const std::string& text, const PixelRect& box, uint32_t format) {
  const double width = TextWidth(text);
  double left = box.left;
  // Centring wins if both flags are set. In a box from 10 to 50, text 25 wide starts at 10 +
  // floor(7.5) = 17; text wider than the box starts left of it and is cut on both sides.
  if ((format & kTextCenter) != 0) {
    left = box.left + std::floor((box.right - box.left - width) / 2);
  } else if ((format & kTextRight) != 0) {
    left = box.right - width;
  }
  // The box narrows the clip set by SetClipRect, and the restore brings that clip back.
  cairo_save(cr_);
  cairo_rectangle(cr_, box.left, box.top, box.right - box.left, box.bottom - box.top);
  cairo_clip(cr_);
  Text(left, box.top, text);
  cairo_restore(cr_);
}

void CCairoSurface::SetClipRect(const PixelRect& rect) {
  // Cairo only intersects clips, so without the reset a new one could never reach beyond the old.
  // An inverted rect becomes an empty clip, which hides whatever is drawn after it.
  cairo_reset_clip(cr_);
  cairo_rectangle(cr_, rect.left, rect.top, std::max(0, rect.right - rect.left),
                  std::max(0, rect.bottom - rect.top));
  cairo_clip(cr_);
}

void CCairoSurface::SetColor(SurfaceColor color) {
  cairo_set_source_rgb(cr_, color.red / 255.0, color.green / 255.0, color.blue / 255.0);
}

void CCairoSurface::FillPixels(int32_t left, int32_t top, int32_t right, int32_t bottom,
                               SurfaceColor color) {
  if (right <= left || bottom <= top) return;
  SetColor(color);
  cairo_rectangle(cr_, left, top, right - left, bottom - top);
  cairo_fill(cr_);
}

void CCairoSurface::Text(double left, double top, const std::string& text) {
  cairo_font_extents_t font;
  cairo_font_extents(cr_, &font);
  // Hinted metrics are whole pixels, give or take a rounding error.
  const double ascent = std::round(font.ascent);
  const double cell = ascent + std::round(font.descent);
  // Opaque background: the text's cell is white first.
  SetColor(SurfaceColor{255, 255, 255});
  cairo_rectangle(cr_, left, top, TextWidth(text), cell);
  cairo_fill(cr_);
  SetColor(SurfaceColor{0, 0, 0});
  // Cairo places text by its baseline, hence the step down by the ascent.
  cairo_move_to(cr_, left, top + ascent);
  cairo_show_text(cr_, text.c_str());
  // cairo_show_text leaves a current point behind; the next path must start empty.
  cairo_new_path(cr_);
}

double CCairoSurface::TextWidth(const std::string& text) {
  // The advance, not the inked width, so that spaces at the ends count in the background and the
  // alignment.
  cairo_text_extents_t extents;
  cairo_text_extents(cr_, text.c_str(), &extents);
  return std::round(extents.x_advance);
}
