/*
 * Checks, without painting, that a point series guards its index through filling and emptying, and
 * that resetting a chart's view touches nothing but the two high bounds.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "ui/ChartWnd.h"
#include "ui/GraphData.h"

namespace {

TEST(GraphData, SeriesKeepOrderCheckTheirIndexAndEmpty) {
  CPointArray series;
  EXPECT_THROW(series.GetAt(0), std::out_of_range);
  for (int i = 0; i < 3; ++i) series.Add(DPoint{1.0 * i, -1.0 * i, 0.0});
  ASSERT_EQ(series.GetCount(), 3u);
  EXPECT_EQ(series[2].x, 2.0);
  EXPECT_EQ(series.GetAt(1).y, -1.0);
  EXPECT_THROW(series.GetAt(3), std::out_of_range);
  // Three points make 3 the first invalid index; operator[] must throw here too, unlike that of
  // std::vector.
  EXPECT_THROW(series[3], std::out_of_range);
  series.RemoveAll();
  EXPECT_EQ(series.GetCount(), 0u);
  EXPECT_THROW(series.GetAt(0), std::out_of_range);
}

TEST(ChartView, ResetViewClearsOnlyTheHighBounds) {
  CChartWnd chart;
  CGraphContainer graph;
  chart.AttachGraph(&graph);
  EXPECT_EQ(chart.graph, &graph);
  chart.xLow = 3;
  chart.xHigh = 5;
  chart.yLow = -4;
  chart.yHigh = 1;
  chart.xScale = 74.0;
  chart.yScale = 27.0;
  chart.selStart = PixelPoint{40, 50};
  chart.selEnd = PixelPoint{90, 60};
  chart.selecting = true;
  // Both high bounds at 0 mark the view as unset, so the next paint with data refits all four
  // bounds; until then the low ones keep their old values.
  chart.ResetView();
  EXPECT_EQ(chart.xHigh, 0);
  EXPECT_EQ(chart.yHigh, 0);
  EXPECT_EQ(chart.xLow, 3);
  EXPECT_EQ(chart.yLow, -4);
  EXPECT_EQ(chart.xScale, 74.0);
  EXPECT_EQ(chart.yScale, 27.0);
  EXPECT_EQ(chart.selStart, (PixelPoint{40, 50}));
  EXPECT_EQ(chart.selEnd, (PixelPoint{90, 60}));
  EXPECT_TRUE(chart.selecting);
}

}  // namespace
