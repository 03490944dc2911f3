// The chart drawn by the platform's own drawing (GDI on Windows, Cairo on Linux) and shown on
// an image as on a window. Fonts and wide lines differ between the two, so positions are
// checked to within a few pixels; the exact geometry is checked on the recorded drawing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/drawing/RasterImage.h"
#include "ui/ChartWnd.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kGrey = 0x969696;
constexpr uint32_t kCurve = 0x003200;

struct Shown {
  explicit Shown(int width = 230, int height = 194) : image(width, height) {
    chart.AttachGraph(&graph);
  }
  void Show() { EXPECT_NE(chart.OnEraseBkgnd(image.Context(), image.Width(), image.Height()), 0); }
  std::vector<int> ColumnsInRow(int y, uint32_t colour) const {
    std::vector<int> found;
    for (int x = 0; x < image.Width(); ++x) {
      if (image.Pixel(x, y) == colour) found.push_back(x);
    }
    return found;
  }
  std::vector<int> RowsInColumn(int x, uint32_t colour) const {
    std::vector<int> found;
    for (int y = 0; y < image.Height(); ++y) {
      if (image.Pixel(x, y) == colour) found.push_back(y);
    }
    return found;
  }

  CGraphContainer graph;
  CChartWnd chart;
  CRasterImage image;
};

bool Near(int value, int expected, int tolerance) {
  return std::abs(value - expected) <= tolerance;
}

TEST(ChartPicture, LandsOnePixelUpAndLeft) {
  Shown s;
  s.Show();
  // The inner frame, drawn at (1, 1), is the window's first pixel; the white background
  // inside it follows.
  EXPECT_EQ(s.image.Pixel(0, 0), kBlack);
  EXPECT_EQ(s.image.Pixel(5, 0), kBlack);
  EXPECT_EQ(s.image.Pixel(0, 5), kBlack);
  EXPECT_EQ(s.image.Pixel(1, 1), kWhite);
  EXPECT_EQ(s.image.Pixel(5, 1), kWhite);
  // The copy does not reach the last column and row: they keep what the window showed.
  for (int y = 0; y < 194; ++y) ASSERT_EQ(s.image.Pixel(229, y), kWhite) << y;
  for (int x = 0; x < 230; ++x) ASSERT_EQ(s.image.Pixel(x, 193), kWhite) << x;
}

// Each pixel of the picture lands where it was drawn, one up and to the left: the grid and the
// frame stand where the layout puts them, on both builds alike. Only the last pixel of a line,
// next to its end point, may differ between the platforms' drawing.
TEST(ChartPicture, LandsOnThePixelsItWasDrawnOn) {
  constexpr int kWidth = 268, kHeight = 193;
  Shown s(kWidth, kHeight);
  s.Show();
  // The empty chart's range, x 0 to 5 and y -5 to 0, in whole pixels per unit.
  const int xStep = (kWidth - 82) / 5, yStep = (kHeight - 58) / 5;
  std::vector<int> gridColumns, gridRows;
  for (int p = CChartWnd::kAxisLeft + xStep; p <= kWidth - CChartWnd::kTicksRightMargin;
       p += xStep) {
    gridColumns.push_back(p - 1);
  }
  for (int q = kHeight - CChartWnd::kAxisBottom - yStep; q >= CChartWnd::kTicksTop; q -= yStep) {
    gridRows.insert(gridRows.begin(), q - 1);
  }
  ASSERT_EQ(gridColumns.size(), 5u);
  ASSERT_EQ(gridRows.size(), 5u);

  const int middleRow = 100, clearColumn = gridColumns[2] + xStep / 2;
  EXPECT_EQ(s.ColumnsInRow(middleRow, kGrey), gridColumns);
  EXPECT_EQ(s.RowsInColumn(clearColumn, kGrey), gridRows);
  // The background's outline at W - 2 and the inner frame at W - 3 (likewise H), shown one
  // pixel up and left.
  const std::vector<int> black = s.ColumnsInRow(middleRow, kBlack);
  EXPECT_EQ(std::vector<int>(black.end() - 2, black.end()),
            (std::vector<int>{kWidth - 4, kWidth - 3}));
  const std::vector<int> blackRows = s.RowsInColumn(clearColumn, kBlack);
  EXPECT_EQ(std::vector<int>(blackRows.end() - 2, blackRows.end()),
            (std::vector<int>{kHeight - 4, kHeight - 3}));
  // A grid line runs from (p, H - 26) up to (p, 10), which it does not reach.
  const std::vector<int> line = s.RowsInColumn(gridColumns[0], kGrey);
  ASSERT_FALSE(line.empty());
  EXPECT_EQ(line.back(), kHeight - 27);
  EXPECT_TRUE(line.front() == 10 || line.front() == 9) << line.front();
  EXPECT_EQ(static_cast<int>(line.size()), line.back() - line.front() + 1);
}

TEST(ChartPicture, EmptyChartShowsTheGreyGridAndNoCurve) {
  Shown s;
  s.Show();
  // Default x ticks at 59, 88, 117, 146, 175, shown one pixel to the left.
  const std::vector<int> grid = s.ColumnsInRow(100, kGrey);
  const int expected[] = {58, 87, 116, 145, 174};
  ASSERT_EQ(grid.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(Near(grid[i], expected[i], 2)) << grid[i];
  EXPECT_TRUE(s.ColumnsInRow(100, kCurve).empty());
  for (int y = 0; y < 194; ++y) ASSERT_TRUE(s.ColumnsInRow(y, kCurve).empty()) << y;
}

TEST(ChartPicture, CurveShowsItsDip) {
  Shown s;
  for (int k = 0; k <= 100; ++k)
    s.graph.response.Add(DPoint{2.30103 + 0.03 * k, k == 57 ? -3.6 : 0.0, 0});
  s.Show();
  // Flat at y = 0: 4 units of 27 pixels above the axis at 171, one pixel up.
  const std::vector<int> flat = s.ColumnsInRow(62, kCurve);
  EXPECT_GE(flat.size(), 60u);
  int lowestX = -1;
  int lowestY = -1;
  for (int y = 0; y < 194; ++y) {
    const std::vector<int> curve = s.ColumnsInRow(y, kCurve);
    if (!curve.empty()) {
      lowestY = y;
      lowestX = curve.front();
    }
  }
  // x = 4.01103 maps to 104, y = -3.6 to 160; both one pixel up and left.
  EXPECT_TRUE(Near(lowestX, 103, 3)) << lowestX;
  EXPECT_TRUE(Near(lowestY, 159, 3)) << lowestY;
}

TEST(ChartPicture, ZoomedCurveStaysInsideThePlotArea) {
  Shown s;
  for (int k = 0; k <= 100; ++k) {
    s.graph.response.Add(DPoint{2.30103 + 0.03 * k, k == 57 ? -3.6 : 0.0, 0});
  }
  // x 3 to 5 at 74 pixels, y -3 to -1 at 68: the flat part and the bottom of the dip lie
  // outside, and only the flanks of the dip cross the plot area.
  s.chart.xLow = 3;
  s.chart.xHigh = 5;
  s.chart.yLow = -3;
  s.chart.yHigh = -1;
  s.Show();
  // Plot area (30, 35)-(177, 171), its right and bottom edges excluded, shown one pixel up and
  // left.
  int shown = 0;
  for (int y = 0; y < 194; ++y) {
    for (int x : s.ColumnsInRow(y, kCurve)) {
      ++shown;
      EXPECT_GE(x, 29) << y;
      EXPECT_LE(x, 175) << y;
      EXPECT_GE(y, 34) << x;
      EXPECT_LE(y, 169) << x;
    }
  }
  EXPECT_GT(shown, 40);
}

}  // namespace
