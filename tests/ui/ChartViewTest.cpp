/*
 * Checks, on a chart that is never drawn, that resetting the view zeroes both high bounds and
 * keeps everything else set here.
 */
#include <gtest/gtest.h>

#include "response/GraphData.h"
#include "ui/ChartWnd.h"

namespace {

TEST(ChartView, ResetViewClearsOnlyTheHighBounds) {
  CChartWnd chart;
  CGraphContainer graph;
  chart.AttachGraph(&graph);
  EXPECT_EQ(chart.graph, &graph);
  // Every value is nonzero, so a field wrongly cleared to zero fails its check below.
  chart.xLow = 3;
  chart.xHigh = 5;
  chart.yLow = -4;
  chart.yHigh = 1;
  chart.xScale = 74.0;
  chart.yScale = 27.0;
  chart.selStart = PixelPoint{40, 50};
  chart.selEnd = PixelPoint{90, 60};
  chart.selecting = true;
  chart.ResetView();
  EXPECT_EQ(chart.xHigh, 0);
  EXPECT_EQ(chart.yHigh, 0);
  EXPECT_EQ(chart.xLow, 3);
  EXPECT_EQ(chart.yLow, -4);
  EXPECT_EQ(chart.xScale, 74.0);
  EXPECT_EQ(chart.yScale, 27.0);
  EXPECT_EQ(chart.selStart, (PixelPoint{40, 50}));
  EXPECT_EQ(chart.selEnd, (PixelPoint{90, 60}));
  // The reset does not end a selection in progress.
  EXPECT_TRUE(chart.selecting);
}

}  // namespace
