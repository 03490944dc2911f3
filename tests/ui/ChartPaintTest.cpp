#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/ui/RecordingSurface.h"
#include "ui/ChartWnd.h"

std::ostream& operator<<(std::ostream& out, PixelPoint p) {
  return out << '(' << p.x << ", " << p.y << ')';
}
std::ostream& operator<<(std::ostream& out, const PixelRect& r) {
  return out << '(' << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ')';
}

namespace {

constexpr SurfaceColor kBlack{0, 0, 0};
constexpr SurfaceColor kGrey{150, 150, 150};
const SurfacePen kThin{1, kBlack};
const SurfacePen kAxis{2, kBlack};
const SurfacePen kGrid{1, kGrey};
const SurfacePen kCurve{2, SurfaceColor{0, 50, 0}};
constexpr int32_t kTickFont = 14;

// The plot's margins, as the chart names them.
constexpr int32_t kLeft = CChartWnd::kAxisLeft;
constexpr int32_t kBottom = CChartWnd::kAxisBottom;
constexpr int32_t kRightMargin = CChartWnd::kTicksRightMargin;
constexpr int32_t kTicksTop = CChartWnd::kTicksTop;

// The chart's usual size in the settings window.
constexpr int kWidth = 230;
constexpr int kHeight = 194;

struct Chart {
  Chart() { chart.AttachGraph(&graph); }
  void Add(double x, double y) { graph.response.Add(DPoint{x, y, 0.0}); }
  void View(int32_t xLow, int32_t xHigh, int32_t yLow, int32_t yHigh) {
    chart.xLow = xLow;
    chart.xHigh = xHigh;
    chart.yLow = yLow;
    chart.yHigh = yHigh;
  }
  CRecordingSurface& Paint(int width = kWidth, int height = kHeight) {
    surface = CRecordingSurface();
    chart.Paint(surface, width, height);
    return surface;
  }

  CGraphContainer graph;
  CChartWnd chart;
  CRecordingSurface surface;
};

std::vector<std::string> Labels(const CRecordingSurface& surface, uint32_t format) {
  std::vector<std::string> labels;
  for (const auto& text : surface.BoxTexts(kTickFont)) {
    if (text.format == format) labels.push_back(text.text);
  }
  return labels;
}
std::vector<std::string> XLabels(const CRecordingSurface& s) { return Labels(s, kTextCenter); }
std::vector<std::string> YLabels(const CRecordingSurface& s) {
  return Labels(s, kTextRight | kTextVCenter);
}

// Positions of the x and y grid lines, which stand at the ticks.
std::vector<int32_t> XTicks(const CRecordingSurface& surface) {
  std::vector<int32_t> ticks;
  for (const auto& line : surface.LinesWith(kGrid)) {
    if (line.from.x == line.to.x) ticks.push_back(line.from.x);
  }
  return ticks;
}
std::vector<int32_t> YTicks(const CRecordingSurface& surface) {
  std::vector<int32_t> ticks;
  for (const auto& line : surface.LinesWith(kGrid)) {
    if (line.from.y == line.to.y) ticks.push_back(line.from.y);
  }
  return ticks;
}

using Strings = std::vector<std::string>;
using Ints = std::vector<int32_t>;

TEST(ChartPaint, EmptyResponseDrawsTheDefaultAxesAndKeepsTheView) {
  Chart c;
  c.View(3, 0, 7, 0);
  const CRecordingSurface& s = c.Paint();

  ASSERT_EQ(s.rectangles.size(), 1u);
  EXPECT_EQ(s.rectangles[0].rect, (PixelRect{0, 0, 229, 193}));
  EXPECT_EQ(s.rectangles[0].pen.width, 1);
  EXPECT_TRUE(s.rectangles[0].pen.color == kBlack);
  EXPECT_FALSE(s.rectangles[0].brush.hollow);
  EXPECT_TRUE(s.rectangles[0].brush.color == (SurfaceColor{255, 255, 255}));
  ASSERT_EQ(s.frames.size(), 1u);
  EXPECT_EQ(s.frames[0].rect, (PixelRect{1, 1, 228, 192}));
  EXPECT_TRUE(s.frames[0].color == kBlack);

  ASSERT_GE(s.texts.size(), 2u);
  EXPECT_EQ(s.texts[0].text, "dB");
  EXPECT_EQ(s.texts[0].at, (PixelPoint{9, 5}));
  EXPECT_EQ(s.texts[1].text, "F");
  EXPECT_EQ(s.texts[1].at, (PixelPoint{203, 171}));
  for (int i = 0; i < 2; ++i) {
    const SurfaceFont& font = s.texts[i].font;
    EXPECT_FALSE(s.texts[i].inBox);
    EXPECT_EQ(font.face, "MS Sans Serif");
    EXPECT_EQ(font.height, -10);
    EXPECT_EQ(font.width, 6);
    EXPECT_EQ(font.weight, 700);
    EXPECT_EQ(font.quality, 2);
    EXPECT_EQ(font.pitchAndFamily, 0x12);
  }

  // The axes from the rules: up from (30, H - 13) to (30, 10) with its arrowhead, and right
  // from (20, H - 23) to (W - 27, H - 23) with its own.
  const auto axes = s.LinesWith(kAxis);
  const std::vector<std::pair<PixelPoint, PixelPoint>> expectedAxes = {
      {{30, 181}, {30, 10}},   {{30, 10}, {27, 20}},     {{30, 10}, {33, 20}},
      {{20, 171}, {203, 171}}, {{203, 171}, {193, 168}}, {{203, 171}, {193, 174}}};
  ASSERT_EQ(axes.size(), expectedAxes.size());
  for (std::size_t i = 0; i < axes.size(); ++i) {
    EXPECT_EQ(axes[i].from, expectedAxes[i].first) << i;
    EXPECT_EQ(axes[i].to, expectedAxes[i].second) << i;
  }

  // The default range: x 0 to 5, y -5 to 0.
  EXPECT_EQ(XLabels(s), (Strings{"1", "10", "100", "1000", "10000"}));
  EXPECT_EQ(YLabels(s), (Strings{"-20", "-15", "-10", "-5", "0"}));
  EXPECT_TRUE(s.LinesWith(kCurve).empty());
  EXPECT_TRUE(s.clips.empty());

  EXPECT_EQ(c.chart.xLow, 3);
  EXPECT_EQ(c.chart.xHigh, 0);
  EXPECT_EQ(c.chart.yLow, 7);
  EXPECT_EQ(c.chart.yHigh, 0);
  EXPECT_EQ(c.chart.xScale, 0.0);
  EXPECT_EQ(c.chart.yScale, 0.0);
}

bool Inside(const PixelRect& box, int width, int height) {
  return box.left >= 0 && box.top >= 0 && box.right <= width && box.top + kTickFont <= height;
}

// The differences between neighbours, which stand equal on a scale.
Ints Spacings(const Ints& ticks) {
  Ints spacings;
  for (std::size_t i = 1; i < ticks.size(); ++i) spacings.push_back(ticks[i] - ticks[i - 1]);
  return spacings;
}

struct LayoutCase {
  const char* name;
  int width, height;
  std::vector<DPoint> points;  // none: the default range
  int32_t xLow, xHigh, yLow, yHigh;
};

// Whatever the size and the view: the ticks stand equally spaced from one step past each axis
// to the last that fits, one step per unit of the view (the scale the curve is drawn at); the
// grid lines and the labels lie inside the client area, the curve inside the plot area, and
// the labels count powers of ten along x and 5 dB along y.
TEST(ChartPaint, TicksStandEquallySpacedAndEverythingStaysInside) {
  const std::vector<DPoint> measured = {{2.30103, -0.1, 0}, {3.0, -3.6, 0}, {5.30103, 0.0, 0}};
  const LayoutCase cases[] = {
      {"the window's chart, empty", 230, 194, {}, 0, 5, -5, 0},
      {"the window's chart, fitted", 230, 194, measured, 2, 6, -4, 1},
      {"wide", 640, 240, measured, 2, 6, -4, 1},
      {"tall and zoomed", 300, 480, measured, 3, 5, -3, 0},
      {"labels at every other x tick", 234, 194, measured, 0, 8, -5, 0},
      {"y labels 12 pixels apart", 230, 158, measured, 2, 6, -20, 0},
  };
  for (const LayoutCase& layout : cases) {
    Chart c;
    for (const DPoint& p : layout.points) c.Add(p.x, p.y);
    if (!layout.points.empty()) c.View(layout.xLow, layout.xHigh, layout.yLow, layout.yHigh);
    const int w = layout.width, h = layout.height;
    const CRecordingSurface& s = c.Paint(w, h);
    SCOPED_TRACE(layout.name);

    const Ints xs = XTicks(s), ys = YTicks(s);
    ASSERT_GE(xs.size(), 2u);
    ASSERT_GE(ys.size(), 2u);
    const int32_t xStep = xs[1] - xs[0], yStep = ys[0] - ys[1];
    EXPECT_EQ(Spacings(xs), Ints(xs.size() - 1, xStep));
    EXPECT_EQ(Spacings(ys), Ints(ys.size() - 1, -yStep));
    EXPECT_EQ(xs.front(), kLeft + xStep);
    EXPECT_EQ(ys.front(), h - kBottom - yStep);
    EXPECT_TRUE(xs.back() <= w - kRightMargin && xs.back() + xStep > w - kRightMargin) << xs.back();
    EXPECT_TRUE(ys.back() >= kTicksTop && ys.back() - yStep < kTicksTop) << ys.back();
    if (!layout.points.empty()) {
      EXPECT_EQ(xStep, c.chart.xScale);
      EXPECT_EQ(yStep, c.chart.yScale);
      EXPECT_EQ(static_cast<int32_t>(xs.size()), (w - kRightMargin - kLeft) / xStep);
    }
    for (const auto& line : s.LinesWith(kGrid)) {
      for (PixelPoint p : {line.from, line.to}) {
        EXPECT_TRUE(p.x >= kLeft && p.x < w && p.y >= 10 && p.y <= h - kBottom) << p;
      }
    }

    const auto labels = s.BoxTexts(kTickFont);
    for (const auto& label : labels) EXPECT_TRUE(Inside(label.box, w, h)) << label.box;
    const Strings xLabels = XLabels(s), yLabels = YLabels(s);
    const int xSkip = xStep < 20 ? 2 : 1;
    ASSERT_EQ(xLabels.size(), (xs.size() + xSkip - 1) / xSkip);
    for (std::size_t i = 1; i < xLabels.size(); ++i) {
      EXPECT_EQ(xLabels[i], xLabels[i - 1] + std::string(xSkip, '0'));
    }
    for (std::size_t i = 1; i < yLabels.size(); ++i) {
      EXPECT_EQ((std::stoi(yLabels[i]) - std::stoi(yLabels[i - 1])) % (yStep < 15 ? 10 : 5), 0);
    }

    const auto curve = s.LinesWith(kCurve);
    EXPECT_EQ(curve.size(), layout.points.empty() ? 0u : layout.points.size() - 1);
    for (std::size_t i = 0; i < curve.size(); ++i) {
      ASSERT_TRUE(curve[i].clip.has_value());
      const PixelRect& area = *curve[i].clip;
      EXPECT_TRUE(area.left == kLeft && area.bottom == h - kBottom && area.top >= 0 &&
                  area.right < w)
          << area;
      // A point inside the view is drawn inside the plot area.
      for (const auto& [point, pixel] : {std::pair{layout.points[i], curve[i].from},
                                         std::pair{layout.points[i + 1], curve[i].to}}) {
        if (point.x < layout.xLow || point.x > layout.xHigh || point.y < layout.yLow ||
            point.y > layout.yHigh) {
          continue;
        }
        EXPECT_TRUE(pixel.x >= area.left && pixel.x <= area.right && pixel.y >= area.top &&
                    pixel.y <= area.bottom)
            << pixel << " of " << point.x << ", " << point.y;
      }
    }
  }
}

// Worked out from the painting rules for the window's chart, 230 x 194 pixels, with no data:
// x 0 to 5 over 230 - 82 = 148 pixels gives steps of 29, the first tick at 30 + 29 = 59; a tick
// is a mark from H - 19 to H - 27 and one from H - 21 to H - 29, the grid from H - 26 up to 10,
// the label box 30 pixels either side from H - 18 to H + 2. y -5 to 0 over 194 - 58 = 136
// pixels gives steps of 27, the first tick at 194 - 23 - 27 = 144, its label box (0, 137) to
// (25, 149).
TEST(ChartPaint, TheFirstTickOfEachAxisByHand) {
  Chart c;
  const CRecordingSurface& s = c.Paint();
  const auto thin = s.LinesWith(kThin);
  const auto grid = s.LinesWith(kGrid);
  const auto labels = s.BoxTexts(kTickFont);
  ASSERT_EQ(thin.size(), 20u);
  ASSERT_EQ(grid.size(), 10u);
  ASSERT_EQ(labels.size(), 10u);
  EXPECT_EQ(thin[0].from, (PixelPoint{59, 175}));
  EXPECT_EQ(thin[0].to, (PixelPoint{59, 167}));
  EXPECT_EQ(thin[1].from, (PixelPoint{59, 173}));
  EXPECT_EQ(thin[1].to, (PixelPoint{59, 165}));
  EXPECT_EQ(grid[0].from, (PixelPoint{59, 168}));
  EXPECT_EQ(grid[0].to, (PixelPoint{59, 10}));
  EXPECT_EQ(labels[0].box, (PixelRect{29, 176, 89, 196}));
  EXPECT_EQ(labels[0].text, "1");
  EXPECT_EQ(labels[0].font.weight, 400);
  EXPECT_EQ(labels[0].font.width, 0);
  EXPECT_EQ(labels[0].font.face, "MS Sans Serif");
  EXPECT_EQ(thin[10].from, (PixelPoint{26, 144}));
  EXPECT_EQ(thin[10].to, (PixelPoint{34, 144}));
  EXPECT_EQ(thin[11].from, (PixelPoint{28, 144}));
  EXPECT_EQ(thin[11].to, (PixelPoint{32, 144}));
  EXPECT_EQ(grid[5].from, (PixelPoint{33, 144}));
  EXPECT_EQ(grid[5].to, (PixelPoint{183, 144}));
  EXPECT_EQ(labels[5].box, (PixelRect{0, 137, 25, 149}));
  EXPECT_EQ(labels[5].text, "-20");
}

TEST(ChartPaint, FitsAMeasuredResponseAndScalesIt) {
  Chart c;
  // 20 Hz to 20 kHz, flat at 0 apart from a dip.
  for (int k = 0; k <= 100; ++k) c.Add(2.30103 + 0.03 * k, k == 57 ? -3.6 : 0.0);
  const CRecordingSurface& s = c.Paint();

  EXPECT_EQ(c.chart.xLow, 2);
  EXPECT_EQ(c.chart.xHigh, 6);
  EXPECT_EQ(c.chart.yLow, -4);
  EXPECT_EQ(c.chart.yHigh, 1);
  // (230 - 82) / 4 and (194 - 58) / 5.
  EXPECT_EQ(c.chart.xScale, 37.0);
  EXPECT_EQ(c.chart.yScale, 27.0);
  EXPECT_EQ(XLabels(s), (Strings{"100", "1000", "10000", "100000"}));
  EXPECT_EQ(YLabels(s), (Strings{"-15", "-10", "-5", "0", "5"}));

  // From the axes' corner (30, 171) up 5 units of 27 to 36, and right 4 units of 37 to 29 + 148.
  ASSERT_EQ(s.clips.size(), 1u);
  EXPECT_EQ(s.clips[0], (PixelRect{30, 36, 177, 171}));
  const auto curve = s.LinesWith(kCurve);
  ASSERT_EQ(curve.size(), 100u);
  for (const auto& line : curve) {
    ASSERT_TRUE(line.clip.has_value());
    EXPECT_EQ(*line.clip, s.clips[0]);
  }
  // 2.30103 lies 0.30103 units right of x = 2: 30 + 11.1; the flat level is 4 units above
  // y = -4: 171 - 108. The dip, 2.01103 units right and 0.4 units above y = -4: 30 + 74.4 and
  // 171 - 10.8.
  EXPECT_EQ(curve[0].from, (PixelPoint{41, 63}));
  EXPECT_EQ(curve[56].to, (PixelPoint{104, 160}));
}

struct FitCase {
  const char* name;
  std::vector<DPoint> points;
  int32_t xLow, xHigh, yLow, yHigh;
};

TEST(ChartPaint, RangeFittingTruncatesXAndGivesYAMargin) {
  const FitCase cases[] = {
      {"flat at 0", {{2.5, 0, 0}, {3.5, 0, 0}}, 2, 4, -1, 1},
      {"top exactly 0", {{2.5, -2.5, 0}, {3.2, 0, 0}}, 2, 4, -3, 1},
      {"first point lowest", {{1.2, -7.5, 0}, {2.0, -1.2, 0}, {2.7, -0.5, 0}}, 1, 3, -8, 0},
      {"first point highest", {{2.1, 2.4, 0}, {2.2, 1.0, 0}, {2.3, 1.5, 0}}, 2, 3, 0, 3},
      {"within 0.001 of a unit", {{3.0, -0.0005, 0}, {3.9, 2.9995, 0}}, 3, 4, -1, 4},
      {"x truncated toward zero", {{-0.5, 0.5, 0}, {0.5, 0.5, 0}}, 0, 1, 0, 1},
  };
  for (const FitCase& fit : cases) {
    Chart c;
    for (const DPoint& p : fit.points) c.Add(p.x, p.y);
    c.Paint();
    EXPECT_EQ(c.chart.xLow, fit.xLow) << fit.name;
    EXPECT_EQ(c.chart.xHigh, fit.xHigh) << fit.name;
    EXPECT_EQ(c.chart.yLow, fit.yLow) << fit.name;
    EXPECT_EQ(c.chart.yHigh, fit.yHigh) << fit.name;
  }
}

TEST(ChartPaint, ASetViewIsKeptAndResetViewRefits) {
  Chart c;
  c.Add(2.5, -1.5);
  c.Add(4.5, 0.5);
  c.View(3, 5, -2, 0);  // yHigh 0 alone does not unset the view
  c.Paint();
  EXPECT_EQ(c.chart.xLow, 3);
  EXPECT_EQ(c.chart.xHigh, 5);
  EXPECT_EQ(c.chart.yLow, -2);
  EXPECT_EQ(c.chart.yHigh, 0);
  EXPECT_EQ(c.chart.xScale, 74.0);
  EXPECT_EQ(c.chart.yScale, 68.0);

  c.chart.ResetView();
  EXPECT_EQ(c.chart.xLow, 3);
  EXPECT_EQ(c.chart.yLow, -2);
  c.Paint();
  EXPECT_EQ(c.chart.xLow, 2);
  EXPECT_EQ(c.chart.xHigh, 5);
  EXPECT_EQ(c.chart.yLow, -2);
  EXPECT_EQ(c.chart.yHigh, 1);
}

TEST(ChartPaint, AZoomedViewWithBothHighBoundsZeroCountsAsUnset) {
  Chart c;
  c.Add(2.5, -1.5);
  c.View(-1, 0, -1, 0);
  c.Paint();
  EXPECT_EQ(c.chart.xLow, 2);
  EXPECT_EQ(c.chart.xHigh, 3);
  EXPECT_EQ(c.chart.yLow, -2);
  EXPECT_EQ(c.chart.yHigh, -1);
}

struct SkipCase {
  const char* name;
  int width, height;
  int32_t xLow, xHigh, yLow, yHigh;
  Strings xLabels;
  Strings yLabels;
};

// Steps of (W - 82) / x range and (H - 58) / y range: below 20 pixels the x labels stand at
// every other tick, below 15 the y labels, and a y label closer than 12 pixels to the last one
// drawn is left out.
TEST(ChartPaint, TickLabelsAreSkippedWhenTicksStandClose) {
  const SkipCase cases[] = {
      {"xStep 19: every other x label", 234, 194, 0, 8, -5, 0,
       Strings{"1", "100", "10000", "1000000"}, Strings{"-20", "-15", "-10", "-5", "0"}},
      {"xStep 20: every x label", 242, 194, 0, 8, -5, 0,
       Strings{"1", "10", "100", "1000", "10000", "100000", "1000000", "10000000"},
       Strings{"-20", "-15", "-10", "-5", "0"}},
      {"yStep 14: every other y label", 230, 198, 2, 6, -10, 0,
       Strings{"100", "1000", "10000", "100000"}, Strings{"-45", "-35", "-25", "-15", "-5"}},
      {"yStep 15: every y label", 230, 148, 2, 6, -6, 0, Strings{"100", "1000", "10000", "100000"},
       Strings{"-25", "-20", "-15", "-10", "-5", "0"}},
      {"yStep 5: labels 12 pixels apart at least", 230, 158, 2, 6, -20, 0,
       Strings{"100", "1000", "10000", "100000"}, Strings{"-95", "-75", "-55", "-35", "-15"}},
      {"yStep 6: labels exactly 12 pixels apart, all drawn", 230, 178, 2, 6, -20, 0,
       Strings{"100", "1000", "10000", "100000"},
       Strings{"-95", "-85", "-75", "-65", "-55", "-45", "-35", "-25", "-15", "-5"}},
      {"negative powers label 0", 230, 194, -2, 2, -5, 0, Strings{"0", "0", "1", "10"},
       Strings{"-20", "-15", "-10", "-5", "0"}},
  };
  for (const SkipCase& skip : cases) {
    Chart c;
    c.Add(2.5, -1.5);
    c.View(skip.xLow, skip.xHigh, skip.yLow, skip.yHigh);
    const CRecordingSurface& s = c.Paint(skip.width, skip.height);
    EXPECT_EQ(XLabels(s), skip.xLabels) << skip.name;
    EXPECT_EQ(YLabels(s), skip.yLabels) << skip.name;
  }
}

TEST(ChartPaint, LabelsLeftOutByTheTwelvePixelRuleStandAtTheirTicks) {
  Chart c;
  c.Add(2.5, -1.5);
  c.View(2, 6, -20, 0);
  const CRecordingSurface& s = c.Paint(230, 158);
  const auto labels = s.BoxTexts(kTickFont);
  std::vector<int32_t> tops;
  for (const auto& text : labels) {
    if (text.format == (kTextRight | kTextVCenter)) tops.push_back(text.box.top);
  }
  // Steps of 100 / 20 = 5 pixels up from 135: labels may stand at every other tick, k = 1, 3,
  // 5 ..., their boxes' tops at 128 - 5k; 113, 10 pixels below 123, is left out, 103 is drawn.
  EXPECT_EQ(tops, (Ints{123, 103, 83, 63, 43}));
  const Ints ticks = YTicks(s);
  for (int32_t top : tops) {
    EXPECT_NE(std::find(ticks.begin(), ticks.end(), top + 7), ticks.end()) << top;
  }
}

struct MapCase {
  double x, y;
  PixelPoint expected;
};

TEST(ChartPaint, PointMappingOnBoundariesFollowsItsOrderOfEvaluation) {
  // xLow 2, xScale 45; yLow -4, yScale 25; the horizontal axis at y = 160.
  const MapCase cases[] = {
      {2.0, -4.0, {30, 160}},  // the origin
      {6.0, 1.0, {210, 35}},   // the far corner
      {3.0, 0.0, {75, 60}},    // whole units fall onto the grid lines
      {2.5, -0.5, {52, 72}},   // halves truncate toward zero
      // Exactly on a pixel in decimal; the order of evaluation puts these on the pixel, where
      // 30 + (x - xLow) * xScale and (H - 23) - (y - yLow) * yScale give the one before.
      {3.8, 0.4, {111, 50}},
      {5.6, 0.36, {192, 51}},
  };
  for (const MapCase& map : cases) {
    Chart c;
    c.Add(map.x, map.y);
    c.Add(map.x, map.y);
    c.View(2, 6, -4, 1);
    const auto curve = c.Paint(262, 183).LinesWith(kCurve);
    EXPECT_EQ(c.chart.xScale, 45.0);
    EXPECT_EQ(c.chart.yScale, 25.0);
    ASSERT_EQ(curve.size(), 1u);
    EXPECT_EQ(curve[0].from, map.expected) << map.x << ", " << map.y;
  }
}

TEST(ChartPaint, SelectionRectangleIsDrawnWhileSelecting) {
  Chart c;
  c.chart.selStart = PixelPoint{40, 50};
  c.chart.selEnd = PixelPoint{120, 100};
  EXPECT_EQ(c.Paint().rectangles.size(), 1u);

  c.chart.selecting = true;
  const CRecordingSurface& empty = c.Paint();
  ASSERT_EQ(empty.rectangles.size(), 2u);
  EXPECT_EQ(empty.rectangles[1].rect, (PixelRect{40, 50, 120, 100}));
  EXPECT_TRUE(empty.rectangles[1].brush.hollow);
  EXPECT_EQ(empty.rectangles[1].pen.width, 1);
  EXPECT_TRUE(empty.rectangles[1].pen.color == kBlack);
  EXPECT_FALSE(empty.rectangles[1].clip.has_value());

  // With data the plot area clips it like the curve.
  c.Add(2.5, -1.5);
  c.Add(5.5, -0.5);
  const CRecordingSurface& s = c.Paint();
  ASSERT_EQ(s.rectangles.size(), 2u);
  ASSERT_TRUE(s.rectangles[1].clip.has_value());
  EXPECT_EQ(*s.rectangles[1].clip, s.clips.at(0));
}

TEST(ChartPaint, AClientAreaTooSmallForTheRangeGetsNoTicksAndNoCurve) {
  Chart c;
  c.Add(2.5, -1.5);
  c.Add(5.5, -0.5);
  const CRecordingSurface& s = c.Paint(60, 40);
  EXPECT_EQ(c.chart.xScale, -5.0);
  EXPECT_EQ(c.chart.yScale, -9.0);
  EXPECT_TRUE(s.LinesWith(kGrid).empty());
  EXPECT_TRUE(s.BoxTexts(kTickFont).empty());
  EXPECT_TRUE(s.LinesWith(kCurve).empty());
  EXPECT_TRUE(s.clips.empty());
  // A scale of 0 likewise.
  const CRecordingSurface& zero = c.Paint(82 + 3, 58 + 1);
  EXPECT_EQ(c.chart.xScale, 0.0);
  EXPECT_EQ(c.chart.yScale, 0.0);
  EXPECT_TRUE(zero.LinesWith(kGrid).empty());
  EXPECT_TRUE(zero.LinesWith(kCurve).empty());
}

}  // namespace
