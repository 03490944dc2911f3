#include "ui/ChartWnd.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int32_t kAxisLeft = CChartWnd::kAxisLeft;
constexpr int32_t kAxisBottom = CChartWnd::kAxisBottom;
// Pixels of the client width and height that the x and y ranges do not get.
constexpr int32_t kWidthReserve = 82;
constexpr int32_t kHeightReserve = 58;

constexpr SurfaceColor kBlack{0, 0, 0};
constexpr SurfaceColor kWhite{255, 255, 255};
constexpr SurfaceColor kGrid{150, 150, 150};
constexpr SurfaceColor kCurve{0, 50, 0};

const SurfacePen kThinBlackPen{1, kBlack};
const SurfacePen kAxisPen{2, kBlack};
const SurfacePen kGridPen{1, kGrid};
const SurfacePen kCurvePen{2, kCurve};

// Proof quality; variable pitch, roman family.
constexpr uint8_t kFontQuality = 2;
constexpr uint8_t kFontPitchAndFamily = 0x12;

SurfaceFont AxisLabelFont() {
  return SurfaceFont{"MS Sans Serif", -10, 6, 700, kFontQuality, kFontPitchAndFamily};
}

SurfaceFont TickLabelFont() {
  return SurfaceFont{"MS Sans Serif", 14, 0, 400, kFontQuality, kFontPitchAndFamily};
}

// Pixels per unit of a scale. A client area too small for the range gives 0 or less; the
// axis then gets no ticks (the loops below would not end otherwise).
int32_t ScaleStep(int32_t pixels, int32_t units) { return units > 0 ? pixels / units : 0; }

std::string DecimalText(int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return text;
}

void Line(CDrawingSurface& surface, PixelPoint from, PixelPoint to) {
  surface.MoveTo(from);
  surface.LineTo(to);
}

}  // namespace

int CChartWnd::OnEraseBkgnd(PlatformDrawContext dc, int width, int height) {
  // The picture goes one pixel up and to the left of where it was drawn.
  picture.Show(dc, width, height, -1, -1,
               [&](CDrawingSurface& surface) { Paint(surface, width, height); });
  return 1;
}

void CChartWnd::Paint(CDrawingSurface& surface, int width, int height) {
  const int32_t w = width;
  const int32_t h = height;

  // Background and frames.
  surface.SetPen(kThinBlackPen);
  surface.SetBrush(SurfaceBrush{false, kWhite});
  surface.Rectangle(PixelRect{0, 0, w - 1, h - 1});
  surface.FrameRect(PixelRect{1, 1, w - 2, h - 2}, kBlack);

  surface.SetFont(AxisLabelFont());
  surface.DrawTextAt(PixelPoint{9, 5}, "dB");
  surface.DrawTextAt(PixelPoint{w - 27, h - 23}, "F");

  // Axes with their arrowheads.
  surface.SetPen(kAxisPen);
  surface.MoveTo(PixelPoint{kAxisLeft, h - 13});
  surface.LineTo(PixelPoint{kAxisLeft, 10});
  surface.LineTo(PixelPoint{27, 20});
  Line(surface, PixelPoint{kAxisLeft, 10}, PixelPoint{33, 20});
  surface.MoveTo(PixelPoint{20, h - kAxisBottom});
  surface.LineTo(PixelPoint{w - 27, h - kAxisBottom});
  surface.LineTo(PixelPoint{w - 37, h - 26});
  Line(surface, PixelPoint{w - 27, h - kAxisBottom}, PixelPoint{w - 37, h - 20});

  const CPointArray& response = graph->response;
  const std::size_t count = response.GetCount();
  if (count == 0) {
    // The default range; the view state stays as it was.
    DrawScales(surface, width, height, 0, 5, -5, 0);
  } else {
    if (xHigh == 0 && yHigh == 0) FitViewToData();
    xScale = ScaleStep(w - kWidthReserve, xHigh - xLow);
    yScale = ScaleStep(h - kHeightReserve, yHigh - yLow);
    DrawScales(surface, width, height, xLow, xHigh, yLow, yHigh);

    // A client area too small for the range has no plot area; the curve is left out.
    if (xScale > 0 && yScale > 0) {
      const double axisY = h - kAxisBottom;
      surface.SetClipRect(
          PixelRect{kAxisLeft, static_cast<int32_t>(axisY - (yHigh - yLow) * yScale),
                    static_cast<int32_t>((xHigh - xLow) * xScale + 29), h - kAxisBottom});

      // Each coordinate is the whole units' offset plus the fraction, in exactly this order:
      // it decides which pixel a value on a boundary falls to.
      const auto map = [&](const DPoint& point) {
        const double ix = std::trunc(point.x);
        const double iy = std::trunc(point.y);
        const double sx = (point.x - ix) * 10 * (xScale / 10) + ((ix - xLow) * xScale + kAxisLeft);
        const double sy = (axisY - (iy - yLow) * yScale) - (point.y - iy) * 10 * (yScale / 10);
        return PixelPoint{static_cast<int32_t>(sx), static_cast<int32_t>(sy)};
      };
      surface.SetPen(kCurvePen);
      surface.MoveTo(map(response[0]));
      for (std::size_t i = 1; i < count; ++i) surface.LineTo(map(response[i]));
    }
  }

  if (selecting) {
    surface.SetPen(kThinBlackPen);
    surface.SetBrush(SurfaceBrush{true, kBlack});
    surface.Rectangle(PixelRect{selStart.x, selStart.y, selEnd.x, selEnd.y});
  }
}

void CChartWnd::FitViewToData() {
  const CPointArray& response = graph->response;
  double xMin = response[0].x;
  double xMax = response[0].x;
  yHigh = -10000;
  yLow = 10000;
  for (std::size_t i = 0; i < response.GetCount(); ++i) {
    const DPoint& point = response[i];
    if (point.x < xMin) xMin = point.x;
    if (point.x > xMax) xMax = point.x;
    // A level on a whole unit still gets a margin above and below.
    const double top = std::ceil(point.y + 0.001);
    const double bottom = std::floor(point.y - 0.001);
    if (top > yHigh) yHigh = static_cast<int32_t>(top);
    if (bottom < yLow) yLow = static_cast<int32_t>(bottom);
  }
  xLow = static_cast<int32_t>(xMin);
  xHigh = static_cast<int32_t>(xMax) + 1;
}

void CChartWnd::DrawScales(CDrawingSurface& surface, int width, int height, int32_t xFirst,
                           int32_t xLast, int32_t yFirst, int32_t yLast) {
  const int32_t w = width;
  const int32_t h = height;
  surface.SetPen(kThinBlackPen);
  surface.SetFont(TickLabelFont());

  // Horizontal axis: tick k is labelled 10^(xFirst + k - 1), the frequency in Hz of x units.
  const int32_t xStep = ScaleStep(w - kWidthReserve, xLast - xFirst);
  bool label = true;
  for (int32_t k = 1, p = kAxisLeft + xStep; xStep > 0 && p <= w - CChartWnd::kTicksRightMargin;
       ++k, p += xStep) {
    if (label) {
      const float hertz = std::pow(10.0f, static_cast<float>(xFirst + k - 1));
      surface.DrawTextInBox(DecimalText(static_cast<int32_t>(hertz)),
                            PixelRect{p - 30, h - 18, p + 30, h + 2}, kTextCenter);
    }
    // Narrow ticks get a label at every other one.
    if (xStep < 20) label = !label;
    surface.SetPen(kThinBlackPen);
    Line(surface, PixelPoint{p, h - 19}, PixelPoint{p, h - 27});
    Line(surface, PixelPoint{p, h - 21}, PixelPoint{p, h - 29});
    surface.SetPen(kGridPen);
    Line(surface, PixelPoint{p, h - 26}, PixelPoint{p, 10});
  }

  // Vertical axis: tick k is labelled in dB, 5 per y unit. A label too close to the last one
  // drawn is left out.
  const int32_t yStep = ScaleStep(h - kHeightReserve, yLast - yFirst);
  label = true;
  int32_t lastLabelTop = 0;
  for (int32_t k = 1, q = h - kAxisBottom - yStep; yStep > 0 && q >= CChartWnd::kTicksTop;
       ++k, q -= yStep) {
    if (label && std::abs(q - 7 - lastLabelTop) >= 12) {
      surface.DrawTextInBox(DecimalText(5 * yFirst + 5 * k), PixelRect{0, q - 7, 25, q + 5},
                            kTextRight | kTextVCenter);
      lastLabelTop = q - 7;
    }
    if (yStep < 15) label = !label;
    surface.SetPen(kThinBlackPen);
    Line(surface, PixelPoint{26, q}, PixelPoint{34, q});
    Line(surface, PixelPoint{28, q}, PixelPoint{32, q});
    surface.SetPen(kGridPen);
    Line(surface, PixelPoint{33, q}, PixelPoint{w - 47, q});
  }
}
