/*
 * Passes drawing calls on to a GDI device context and looks after the GDI objects they need. Pens,
 * fonts and solid brushes are created on first use, found again by their description and kept
 * until the destructor. The context must outlive the surface, because the destructor still selects
 * objects into it.
 */
#include "GdiSurface.h"

#include "platform/WideText.h"

namespace {

COLORREF ColorOf(SurfaceColor color) { return RGB(color.red, color.green, color.blue); }

RECT RectOf(const PixelRect& rect) { return RECT{rect.left, rect.top, rect.right, rect.bottom}; }

}  // namespace

// The old objects are read before the stock pen and brush replace them. No font is selected here,
// so text uses the context's own until SetFont.
CGdiSurface::CGdiSurface(HDC context)
    : dc_(context),
      oldPen_(GetCurrentObject(context, OBJ_PEN)),
      oldBrush_(GetCurrentObject(context, OBJ_BRUSH)),
      oldFont_(GetCurrentObject(context, OBJ_FONT)) {
  SetROP2(dc_, R2_COPYPEN);
  SelectObject(dc_, GetStockObject(BLACK_PEN));
  SelectObject(dc_, GetStockObject(WHITE_BRUSH));
}

CGdiSurface::~CGdiSurface() {
  // The old objects go back first, since GDI objects must not be deleted while selected. The clip
  // is removed, not set back to an earlier one.
  SelectObject(dc_, oldPen_);
  SelectObject(dc_, oldBrush_);
  SelectObject(dc_, oldFont_);
  SelectClipRgn(dc_, nullptr);
  for (const Pen& pen : pens_) DeleteObject(pen.handle);
  for (const Brush& brush : brushes_) DeleteObject(brush.handle);
  for (const Font& font : fonts_) DeleteObject(font.handle);
}

void CGdiSurface::SetPen(const SurfacePen& pen) {
  for (const Pen& made : pens_) {
    if (made.pen == pen) {
      SelectObject(dc_, made.handle);
      return;
    }
  }
  const HPEN handle = CreatePen(PS_SOLID, pen.width, ColorOf(pen.color));
  pens_.push_back(Pen{pen, handle});
  SelectObject(dc_, handle);
}

void CGdiSurface::SetBrush(const SurfaceBrush& brush) {
  // The stock brush stays out of brushes_, as it needs no deletion.
  SelectObject(dc_, brush.hollow ? GetStockObject(NULL_BRUSH) : SolidBrush(brush.color));
}

void CGdiSurface::SetFont(const SurfaceFont& font) {
  for (const Font& made : fonts_) {
    if (made.font == font) {
      SelectObject(dc_, made.handle);
      return;
    }
  }
  // CreateFontW reads the sign of the height just as SurfaceFont does, so it passes unchanged.
  const HFONT handle =
      CreateFontW(font.height, font.width, 0, 0, font.weight, FALSE, FALSE, FALSE, 0, 0, 0,
                  font.quality, font.pitchAndFamily, platform::WideText(font.face).c_str());
  fonts_.push_back(Font{font, handle});
  SelectObject(dc_, handle);
}

void CGdiSurface::MoveTo(PixelPoint point) { MoveToEx(dc_, point.x, point.y, nullptr); }

// Without the :: the name would find the member itself. GDI leaves out the end pixel and moves the
// current position.
void CGdiSurface::LineTo(PixelPoint point) { ::LineTo(dc_, point.x, point.y); }

void CGdiSurface::Rectangle(const PixelRect& rect) {
  ::Rectangle(dc_, rect.left, rect.top, rect.right, rect.bottom);
}

void CGdiSurface::FrameRect(const PixelRect& rect, SurfaceColor color) {
  const RECT r = RectOf(rect);
  ::FrameRect(dc_, &r, SolidBrush(color));
}

void CGdiSurface::DrawTextAt(PixelPoint point, const std::string& text) {
  const std::wstring wide = platform::WideText(text);
  TextOutW(dc_, point.x, point.y, wide.c_str(), static_cast<int>(wide.size()));
}

void CGdiSurface::DrawTextInBox(const std::string& text, const PixelRect& box, uint32_t format) {
  std::wstring wide = platform::WideText(text);
  RECT r = RectOf(box);
  // The format values equal the DT_ flags, and without DT_NOCLIP the text is clipped to r.
  DrawTextW(dc_, wide.c_str(), static_cast<int>(wide.size()), &r, format);
}

void CGdiSurface::SetClipRect(const PixelRect& rect) {
  // The context keeps its own copy of the region.
  const HRGN region = CreateRectRgn(rect.left, rect.top, rect.right, rect.bottom);
  // Replaces the previous clip instead of narrowing it.
  SelectClipRgn(dc_, region);
  DeleteObject(region);
}

// The handle stays owned by brushes_; callers must not delete it.
HBRUSH CGdiSurface::SolidBrush(SurfaceColor color) {
  for (const Brush& made : brushes_) {
    if (made.color == color) return made.handle;
  }
  const HBRUSH handle = CreateSolidBrush(ColorOf(color));
  brushes_.push_back(Brush{color, handle});
  return handle;
}
