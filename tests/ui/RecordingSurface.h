// A drawing surface that records what is drawn, with the pen, brush, font and clip in effect,
// so tests can check a picture's geometry exactly.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/drawing/DrawingSurface.h"

class CRecordingSurface : public CDrawingSurface {
 public:
  struct Line {
    PixelPoint from;
    PixelPoint to;
    SurfacePen pen;
    std::optional<PixelRect> clip;
  };
  struct Box {
    PixelRect rect;
    SurfacePen pen;
    SurfaceBrush brush;
    std::optional<PixelRect> clip;
  };
  struct Frame {
    PixelRect rect;
    SurfaceColor color;
  };
  struct Text {
    std::string text;
    PixelPoint at;  // DrawTextAt
    PixelRect box;  // DrawTextInBox
    uint32_t format = 0;
    bool inBox = false;
    SurfaceFont font;
  };

  void SetPen(const SurfacePen& value) override { pen = value; }
  void SetBrush(const SurfaceBrush& value) override { brush = value; }
  void SetFont(const SurfaceFont& value) override { font = value; }
  void MoveTo(PixelPoint point) override { position = point; }
  void LineTo(PixelPoint point) override {
    lines.push_back(Line{position, point, pen, clip});
    position = point;
  }
  void Rectangle(const PixelRect& rect) override {
    rectangles.push_back(Box{rect, pen, brush, clip});
  }
  void FrameRect(const PixelRect& rect, SurfaceColor color) override {
    frames.push_back(Frame{rect, color});
  }
  void DrawTextAt(PixelPoint point, const std::string& text) override {
    texts.push_back(Text{text, point, PixelRect{}, 0, false, font});
  }
  void DrawTextInBox(const std::string& text, const PixelRect& box, uint32_t format) override {
    texts.push_back(Text{text, PixelPoint{}, box, format, true, font});
  }
  void SetClipRect(const PixelRect& rect) override {
    clip = rect;
    clips.push_back(rect);
  }

  // The lines drawn with a pen of this width and colour, in order.
  std::vector<Line> LinesWith(const SurfacePen& wanted) const {
    std::vector<Line> found;
    for (const Line& line : lines) {
      if (line.pen == wanted) found.push_back(line);
    }
    return found;
  }
  // The texts drawn in boxes with the given font height, in order.
  std::vector<Text> BoxTexts(int32_t fontHeight) const {
    std::vector<Text> found;
    for (const Text& text : texts) {
      if (text.inBox && text.font.height == fontHeight) found.push_back(text);
    }
    return found;
  }

  std::vector<Line> lines;
  std::vector<Box> rectangles;
  std::vector<Frame> frames;
  std::vector<Text> texts;
  std::vector<PixelRect> clips;

 private:
  SurfacePen pen{1, SurfaceColor{0, 0, 0}};
  SurfaceBrush brush{false, SurfaceColor{255, 255, 255}};
  SurfaceFont font;
  PixelPoint position;
  std::optional<PixelRect> clip;
};
