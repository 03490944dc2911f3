// The drawing surface on a Cairo image, without antialiasing, so that pixels fall as they do
// on a device context: 1-pixel lines are set pixel by pixel and leave out their end point.
#pragma once

#include <cairo.h>

#include "platform/drawing/DrawingSurface.h"

class CCairoSurface : public CDrawingSurface {
 public:
  // Draws on image (an image surface); does not own it.
  explicit CCairoSurface(cairo_surface_t* image);
  ~CCairoSurface() override;
  CCairoSurface(const CCairoSurface&) = delete;
  CCairoSurface& operator=(const CCairoSurface&) = delete;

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
  void SetColor(SurfaceColor color);
  // Fills the pixels [left, right) x [top, bottom).
  void FillPixels(int32_t left, int32_t top, int32_t right, int32_t bottom, SurfaceColor color);
  // Text with the top of its cell at top, on its white background.
  void Text(double left, double top, const std::string& text);
  double TextWidth(const std::string& text);

  cairo_t* cr_;
  SurfacePen pen_;
  SurfaceBrush brush_;
  PixelPoint position_;
};
