// The drawing surface on a GDI device context.
#pragma once

#include <windows.h>

#include <vector>

#include "platform/drawing/DrawingSurface.h"

class CGdiSurface : public CDrawingSurface {
 public:
  // Draws on dc; does not own it. Puts back the context's pen, brush and font and deletes
  // what it made when destroyed.
  explicit CGdiSurface(HDC dc);
  ~CGdiSurface() override;
  CGdiSurface(const CGdiSurface&) = delete;
  CGdiSurface& operator=(const CGdiSurface&) = delete;

  void SetPen(const SurfacePen& pen) override;
  void SetBrush(const SurfaceBrush& brush) override;
  void SetFont(const SurfaceFont& font) override;
  void MoveTo(PixelPoint point) override;
  void LineTo(PixelPoint point) override;
  void Rectangle(const PixelRect& rect) override;
  void FrameRect(const PixelRect& rect, SurfaceColor color) override;
  void DrawTextAt(PixelPoint point, const std::string& text) override;
  void DrawTextInBox(const std::string& text, const PixelRect& box, uint32_t format) override;
  void SetClipRect(const PixelRect& rect) override;

 private:
  HBRUSH SolidBrush(SurfaceColor color);

  HDC dc_;
  HGDIOBJ oldPen_;
  HGDIOBJ oldBrush_;
  HGDIOBJ oldFont_;
  // The objects made for this surface, each once, deleted at the end.
  struct Pen {
    SurfacePen pen;
    HPEN handle;
  };
  struct Brush {
    SurfaceColor color;
    HBRUSH handle;
  };
  struct Font {
    SurfaceFont font;
    HFONT handle;
  };
  std::vector<Pen> pens_;
  std::vector<Brush> brushes_;
  std::vector<Font> fonts_;
};
