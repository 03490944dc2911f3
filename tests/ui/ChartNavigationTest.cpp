// Zooming the chart window with the mouse, through the window's own messages.
#include <gtest/gtest.h>

#include "tests/support/HostWindow.h"
#include "ui/ChartWnd.h"

namespace {

LPARAM At(int x, int y) {
  return static_cast<LPARAM>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) |
                             static_cast<uint16_t>(x));
}

// A chart window of 230 x 194 pixels in a host window, showing a curve from x 2.3 to 5.3 and
// y -3.6 to 0: painting fits it to x 2..6 and y -4..1, with xScale 37 (grid lines at 30, 67,
// 104, 141, 178) and yScale 27 (grid lines at 171, 144, 117, 90, 63, 36).
class ChartNavigation : public testing::Test {
 protected:
  // One host window for all: under Wine, destroying a shown top-level window takes seconds.
  static void SetUpTestSuite() { host_ = new CHostWindow; }
  static void TearDownTestSuite() {
    delete host_;
    host_ = nullptr;
  }

  void SetUp() override {
    for (int i = 0; i <= 100; ++i) {
      const double t = i / 100.0;
      graph_.response.Add(DPoint{2.30103 + 3.0 * t, -3.6 * 4.0 * t * (1.0 - t), 0.0});
    }
    chart_.AttachGraph(&graph_);
    ASSERT_TRUE(chart_.CreateChild(host_->Handle(), 32215, {10, 10, 240, 204}));
    chart_.ShowWindow(true);
    host_->Pump();
    ASSERT_EQ(chart_.xLow, 2);
    ASSERT_EQ(chart_.xHigh, 6);
    ASSERT_EQ(chart_.yLow, -4);
    ASSERT_EQ(chart_.yHigh, 1);
    ASSERT_EQ(chart_.xScale, 37.0);
    ASSERT_EQ(chart_.yScale, 27.0);
  }

  void Send(UINT message, int x, int y) {
    platform::SendToWindow(chart_.GetSafeHwnd(), message, 0, At(x, y));
  }
  void Drag(int fromX, int fromY, int toX, int toY) {
    Send(WM_LBUTTONDOWN, fromX, fromY);
    Send(WM_MOUSEMOVE, toX, toY);
    Send(WM_LBUTTONUP, toX, toY);
  }
  struct View {
    int32_t xLow, xHigh, yLow, yHigh;
  };
  View ViewNow() const { return {chart_.xLow, chart_.xHigh, chart_.yLow, chart_.yHigh}; }

  static CHostWindow* host_;
  CGraphContainer graph_;
  CChartWnd chart_;
};

CHostWindow* ChartNavigation::host_ = nullptr;

TEST_F(ChartNavigation, ADragZoomsToTheWholeUnitsItCovers) {
  struct Case {
    int fromX, fromY, toX, toY;
    View view;
  };
  const Case cases[] = {
      {80, 100, 150, 130, {3, 6, -3, -1}},
      // Starting exactly on a grid line, or on the vertical axis, takes the unit left of it.
      {67, 100, 150, 130, {2, 6, -3, -1}},
      {30, 100, 150, 130, {1, 6, -3, -1}},
      // Ending exactly on a grid line takes that line.
      {80, 100, 141, 130, {3, 5, -3, -1}},
      // Moving corner above the start: one y unit high.
      {80, 130, 150, 100, {3, 6, -2, -1}},
      // Beyond the right edge and below the axis the corner is held at (177, 170).
      {80, 100, 500, 300, {3, 6, -4, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.fromX << "," << c.fromY << " -> " << c.toX << "," << c.toY);
    chart_.ResetView();
    chart_.Invalidate(true);
    host_->Pump();
    ASSERT_EQ(chart_.xScale, 37.0);
    Drag(c.fromX, c.fromY, c.toX, c.toY);
    const View view = ViewNow();
    EXPECT_EQ(view.xLow, c.view.xLow);
    EXPECT_EQ(view.xHigh, c.view.xHigh);
    EXPECT_EQ(view.yLow, c.view.yLow);
    EXPECT_EQ(view.yHigh, c.view.yHigh);
    EXPECT_FALSE(chart_.selecting);
    EXPECT_EQ(platform::GetCapture(), nullptr);
  }
}

TEST_F(ChartNavigation, TheMovingCornerIsHeldInsideThePlotAreaButNotOnTheLeft) {
  Send(WM_LBUTTONDOWN, 80, 100);
  ASSERT_TRUE(chart_.selecting);
  EXPECT_EQ(platform::GetCapture(), chart_.GetSafeHwnd());
  EXPECT_EQ(chart_.selStart.x, 80);
  EXPECT_EQ(chart_.selEnd.y, 100);
  struct Case {
    int x, y, heldX, heldY;
  };
  const Case cases[] = {
      {150, 130, 150, 130}, {177, 170, 177, 170}, {178, 171, 177, 170}, {900, 900, 177, 170},
      {100, 36, 100, 36},   {100, 35, 100, 36},   {-50, 5, -50, 36},
  };
  for (const Case& c : cases) {
    Send(WM_MOUSEMOVE, c.x, c.y);
    EXPECT_EQ(chart_.selEnd.x, c.heldX) << c.x << "," << c.y;
    EXPECT_EQ(chart_.selEnd.y, c.heldY) << c.x << "," << c.y;
  }
  // The painting while selecting draws the rectangle and keeps the view.
  host_->Pump();
  EXPECT_EQ(chart_.xHigh, 6);
}

TEST_F(ChartNavigation, PressesOutsideThePlotAreaAreIgnored) {
  // The plot area: x 30 to 177, y 36 to 170.
  for (auto [x, y] : {std::pair{29, 100}, {178, 100}, {100, 35}, {100, 171}, {-5, -5}}) {
    Send(WM_LBUTTONDOWN, x, y);
    EXPECT_FALSE(chart_.selecting) << x << "," << y;
    EXPECT_EQ(platform::GetCapture(), nullptr);
    Send(WM_LBUTTONUP, x, y);
    EXPECT_EQ(chart_.xHigh, 6) << "a release without a selection changed the view";
  }
  for (auto [x, y] : {std::pair{30, 36}, {177, 170}}) {
    Send(WM_LBUTTONDOWN, x, y);
    EXPECT_TRUE(chart_.selecting) << x << "," << y;
    Send(WM_RBUTTONUP, x, y);
  }
}

TEST_F(ChartNavigation, AClickOrALeftwardDragRefitsAtTheNextPainting) {
  Drag(80, 100, 150, 130);
  host_->Pump();
  ASSERT_EQ(chart_.xLow, 3);
  for (auto [toX, toY] : {std::pair{80, 100}, {60, 130}}) {
    Drag(80, 100, toX, toY);
    EXPECT_EQ(chart_.xHigh, 0);
    EXPECT_EQ(chart_.yHigh, 0);
    host_->Pump();
    EXPECT_EQ(chart_.xLow, 2);
    EXPECT_EQ(chart_.xHigh, 6);
    EXPECT_EQ(chart_.yLow, -4);
    EXPECT_EQ(chart_.yHigh, 1);
  }
}

TEST_F(ChartNavigation, TheRightButtonAbandonsASelection) {
  Send(WM_LBUTTONDOWN, 80, 100);
  Send(WM_MOUSEMOVE, 150, 130);
  Send(WM_RBUTTONDOWN, 150, 130);
  EXPECT_TRUE(chart_.selecting) << "the right button's press does nothing of the chart's own";
  Send(WM_RBUTTONUP, 150, 130);
  EXPECT_FALSE(chart_.selecting);
  EXPECT_EQ(platform::GetCapture(), nullptr);
  Send(WM_LBUTTONUP, 150, 130);
  const View view = ViewNow();
  EXPECT_EQ(view.xLow, 2);
  EXPECT_EQ(view.xHigh, 6);
  EXPECT_EQ(view.yLow, -4);
  EXPECT_EQ(view.yHigh, 1);
}

TEST_F(ChartNavigation, ZoomingTwiceNarrowsFromTheZoomedView) {
  Drag(80, 100, 150, 130);
  host_->Pump();
  // x 3..6 over 148 pixels: 49 per unit, grid lines at 30, 79, 128, 177; y -3..-1 over 136
  // pixels: 68 per unit, grid lines at 171, 103, 35.
  ASSERT_EQ(chart_.xScale, 49.0);
  ASSERT_EQ(chart_.yScale, 68.0);
  Drag(90, 110, 120, 150);
  const View view = ViewNow();
  EXPECT_EQ(view.xLow, 4);
  EXPECT_EQ(view.xHigh, 5);
  EXPECT_EQ(view.yLow, -3);
  EXPECT_EQ(view.yHigh, -2);
}

TEST_F(ChartNavigation, ANewChartWithoutDataIgnoresClicks) {
  CHostWindow& host = *host_;
  CGraphContainer graph;
  CChartWnd chart;
  chart.AttachGraph(&graph);
  ASSERT_TRUE(chart.CreateChild(host.Handle(), 32215, {0, 0, 230, 194}));
  chart.ShowWindow(true);
  for (int pass = 0; pass < 2; ++pass) {
    // Before and after a painting without data: the plot area is empty.
    platform::SendToWindow(chart.GetSafeHwnd(), WM_LBUTTONDOWN, 0, At(100, 100));
    EXPECT_FALSE(chart.selecting);
    host.Pump();
  }
  // A finished drag on an empty chart (set up by hand) leaves the view alone.
  chart.xHigh = 5;
  chart.yLow = -5;
  chart.xScale = 29;
  chart.yScale = 27;
  platform::SendToWindow(chart.GetSafeHwnd(), WM_LBUTTONDOWN, 0, At(50, 100));
  ASSERT_TRUE(chart.selecting);
  platform::SendToWindow(chart.GetSafeHwnd(), WM_MOUSEMOVE, 0, At(120, 150));
  platform::SendToWindow(chart.GetSafeHwnd(), WM_LBUTTONUP, 0, At(120, 150));
  EXPECT_EQ(chart.xLow, 0);
  EXPECT_EQ(chart.xHigh, 5);
  EXPECT_EQ(chart.yLow, -5);
  EXPECT_EQ(chart.yHigh, 0);
}

}  // namespace
