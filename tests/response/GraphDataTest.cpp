/*
 * Checks that a point series keeps insertion order, that GetAt and operator[] both throw at the
 * index equal to the count, and that RemoveAll makes old indices invalid again.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "response/GraphData.h"

namespace {

TEST(GraphData, SeriesKeepOrderCheckTheirIndexAndEmpty) {
  CPointArray series;
  EXPECT_THROW(series.GetAt(0), std::out_of_range);
  for (int i = 0; i < 3; ++i) series.Add(DPoint{1.0 * i, -1.0 * i, 0.0});
  ASSERT_EQ(series.GetCount(), 3u);
  EXPECT_EQ(series[2].x, 2.0);
  EXPECT_EQ(series.GetAt(1).y, -1.0);
  EXPECT_THROW(series.GetAt(3), std::out_of_range);
  EXPECT_THROW(series[3], std::out_of_range);
  series.RemoveAll();
  EXPECT_EQ(series.GetCount(), 0u);
  EXPECT_THROW(series.GetAt(0), std::out_of_range);
}

}  // namespace
