// A small drawing surface in the manner of a device context: one selected pen, brush and
// font, a current position, and a clip rectangle. The chart is drawn against this interface
// only; win32/ implements it on GDI, linux/ on Cairo.
#pragma once

#include <cstdint>
#include <string>

struct PixelPoint {
  int32_t x = 0;
  int32_t y = 0;
};

// Right and bottom edges are excluded, as everywhere on the surface.
struct PixelRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

inline bool operator==(PixelPoint a, PixelPoint b) { return a.x == b.x && a.y == b.y; }
inline bool operator==(const PixelRect& a, const PixelRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

struct SurfaceColor {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
};

inline bool operator==(SurfaceColor a, SurfaceColor b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// A solid pen. Lines of width 1 cover exactly the pixels from the start point up to, not
// including, the end point.
struct SurfacePen {
  int32_t width = 1;
  SurfaceColor color;
};

inline bool operator==(const SurfacePen& a, const SurfacePen& b) {
  return a.width == b.width && a.color == b.color;
}

// A solid brush, or a hollow one that fills nothing.
struct SurfaceBrush {
  bool hollow = false;
  SurfaceColor color;
};

// A font by its logical description; height < 0 gives the character height, > 0 the cell
// height. A missing face is replaced by a like sans-serif one.
struct SurfaceFont {
  std::string face;
  int32_t height = 0;
  int32_t width = 0;  // average character width; 0 lets the face choose
  int32_t weight = 400;
  uint8_t quality = 0;
  uint8_t pitchAndFamily = 0;
};

inline bool operator==(const SurfaceFont& a, const SurfaceFont& b) {
  return a.face == b.face && a.height == b.height && a.width == b.width && a.weight == b.weight &&
         a.quality == b.quality && a.pitchAndFamily == b.pitchAndFamily;
}

// Text placement in a box: left, centred or right, always at the top of the box (no
// single-line mode, so vertical centring has no effect). Values as the platform's flags.
enum SurfaceTextFormat : uint32_t {
  kTextLeft = 0x0,
  kTextCenter = 0x1,
  kTextRight = 0x2,
  kTextVCenter = 0x4,
};

// Text is drawn black on an opaque white background, clipped to its box when drawn in one.
// Drawing is plain copy; the surface starts with a 1-pixel black pen, a white brush and no clip.
class CDrawingSurface {
 public:
  virtual ~CDrawingSurface() = default;

  virtual void SetPen(const SurfacePen& pen) = 0;
  virtual void SetBrush(const SurfaceBrush& brush) = 0;
  virtual void SetFont(const SurfaceFont& font) = 0;

  virtual void MoveTo(PixelPoint point) = 0;
  // From the current position to point, which becomes the current position.
  virtual void LineTo(PixelPoint point) = 0;
  // Outline with the pen, inside filled with the brush.
  virtual void Rectangle(const PixelRect& rect) = 0;
  // A 1-pixel border just inside rect in the colour given.
  virtual void FrameRect(const PixelRect& rect, SurfaceColor color) = 0;
  // Text with its top-left corner at point.
  virtual void DrawTextAt(PixelPoint point, const std::string& text) = 0;
  // Text placed in box by format (SurfaceTextFormat flags).
  virtual void DrawTextInBox(const std::string& text, const PixelRect& box, uint32_t format) = 0;
  // Everything drawn afterwards is clipped to rect.
  virtual void SetClipRect(const PixelRect& rect) = 0;
};
