/*
 * Takes settings through the measurement and the chart's PNG output, then reads the file back and
 * checks its size, colours and the curve's position. Other tests check the refusals and the
 * measured levels without a picture. The files are written to the working directory under names
 * that differ from test to test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "tests/ui/MeasuredResponse.h"
#include "tests/ui/PngReading.h"
#include "ui/ResponseChart.h"

namespace {

// Colours are compared exactly, in the 0xRRGGBB form that At returns, so a blended shade counts as
// none of these.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kGrey = 0x969696;
constexpr uint32_t kCurve = 0x003200;

PluginSettings Defaults() {
  PluginSettings settings{};
  // Slightly above 1, about 0.0001 dB, which is well within the 0.005 dB allowed below.
  settings.dryOut = 32767.5 / 32767.0;
  settings.volume2 = 1.0;
  settings.cutOffFreq = 1000;
  settings.bandWidth = 400;
  return settings;
}

int Count(const PngPicture& picture, uint32_t colour) {
  int count = 0;
  for (uint32_t pixel : picture.pixels) count += pixel == colour ? 1 : 0;
  return count;
}

TEST(ResponseChart, DefaultsAsAPngFile) {
  const std::string path = "response_chart_defaults.png";
  std::string error;
  ASSERT_TRUE(RenderMeasuredChart(Defaults(), 230, 194, path, error)) << error;
  PngPicture picture;
  ASSERT_TRUE(ReadPng(path, picture, error)) << error;
  ASSERT_EQ(picture.width, 230);
  ASSERT_EQ(picture.height, 194);

  // A white background inside the frame, grey grid lines, the curve in dark green.
  EXPECT_EQ(picture.At(1, 1), kWhite);
  EXPECT_EQ(picture.At(200, 20), kWhite);
  EXPECT_GT(Count(picture, kWhite), 230 * 194 / 2);
  EXPECT_GT(Count(picture, kGrey), 500);
  EXPECT_GT(Count(picture, kCurve), 300);

  // The view: x 2 to 6 at 37 pixels, y -4 to 1 at 27; the picture one pixel up and left.
  // Far from the notch the level is 0 dB, at y = 62.
  for (int x = 45; x < 90; ++x) EXPECT_EQ(picture.At(x, 62), kCurve) << x;
  // The dip: about -18 dB at about 1025.7 Hz, x = 103 and y = 159.
  int lowestX = -1;
  int lowestY = -1;
  // Rows run downwards, so the last match is the curve's lowest row, and the break keeps that
  // row's leftmost pixel. The plot's y is a fifth of the decibels: -18 dB is -3.6, and 3.6 times
  // 27 pixels below 62 is about 159. With no curve at all both stay -1 and the checks fail.
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      if (picture.At(x, y) == kCurve) {
        lowestX = x;
        lowestY = y;
        break;
      }
    }
  }
  EXPECT_LE(std::abs(lowestX - 103), 3) << lowestX;
  EXPECT_LE(std::abs(lowestY - 159), 3) << lowestY;
}

TEST(ResponseChart, SizeAsAsked) {
  // Sizes too small for the plot get the frame and no scales, without failing.
  const struct {
    int width, height;
    bool curveShown;
  } sizes[] = {{400, 300, true}, {100, 80, true}, {31, 17, false}, {1, 1, false}};
  for (const auto& size : sizes) {
    // The size in the name keeps the cases from overwriting each other and shows which one failed.
    const std::string path =
        "response_chart_" + std::to_string(size.width) + "x" + std::to_string(size.height) + ".png";
    std::string error;
    ASSERT_TRUE(RenderMeasuredChart(Defaults(), size.width, size.height, path, error)) << error;
    PngPicture picture;
    ASSERT_TRUE(ReadPng(path, picture, error)) << error;
    EXPECT_EQ(picture.width, size.width);
    EXPECT_EQ(picture.height, size.height);
    EXPECT_EQ(Count(picture, kCurve) > 0, size.curveShown) << path;
  }
}

TEST(ResponseChart, ReportsWhatItCannotDo) {
  std::string error;
  EXPECT_FALSE(RenderMeasuredChart(Defaults(), 0, 194, "never.png", error));
  EXPECT_FALSE(error.empty());
  // Cleared between calls, or the previous message would satisfy the next check.
  error.clear();
  EXPECT_FALSE(RenderMeasuredChart(Defaults(), 230, 40000, "never.png", error));
  EXPECT_FALSE(error.empty());
  error.clear();
  EXPECT_FALSE(RenderMeasuredChart(Defaults(), 230, 194, "no-such-folder/chart.png", error));
  EXPECT_NE(error.find("no-such-folder/chart.png"), std::string::npos) << error;
}

TEST(ResponseChart, LevelsInHertzAndDecibels) {
  const std::vector<ResponseLevel> levels = MeasuredLevels(Defaults());
  ASSERT_EQ(levels.size(), 101u);
  // Tones are 0.03 of a decade apart: tone 57 is 20 times 10^1.71, about 1025.7 Hz, and tone 100
  // is 20 times 10^3.
  EXPECT_NEAR(levels[0].frequency, 20.0, 1e-9);
  EXPECT_NEAR(levels[100].frequency, 20000.0, 1e-8);
  EXPECT_NEAR(levels[57].frequency, 1025.7, 0.05);
  EXPECT_NEAR(levels[57].level, -18.0, 0.1);
  EXPECT_NEAR(levels[0].level, 0.0, 0.005);

  PluginSettings half = Defaults();
  half.dryOut = 0.5;
  // At 20 Hz, far below the notch, only the gain shows: half is about -6.02 dB.
  EXPECT_NEAR(MeasuredLevels(half)[0].level, 20.0 * std::log10(0.5), 0.005);
}

}  // namespace
