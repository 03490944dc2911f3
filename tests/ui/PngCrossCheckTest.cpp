// Linux only: libpng, through Cairo, reads the chart's PNG file as the test's own reader does.
// The Windows build has no independent PNG reader to compare with.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>

#include "tests/ui/MeasuredResponse.h"
#include "tests/ui/PngReading.h"
#include "ui/ResponseChart.h"

namespace {

TEST(PngCrossCheck, LibpngReadsTheSamePixels) {
  PluginSettings settings{};
  settings.dryOut = 0.8;
  settings.cutOffFreq = 3000;
  settings.bandWidth = 2000;
  const char* path = "response_chart_cross_check.png";
  std::string error;
  ASSERT_TRUE(RenderMeasuredChart(settings, 301, 203, path, error)) << error;
  PngPicture ours;
  ASSERT_TRUE(ReadPng(path, ours, error)) << error;

  cairo_surface_t* theirs = cairo_image_surface_create_from_png(path);
  ASSERT_EQ(cairo_surface_status(theirs), CAIRO_STATUS_SUCCESS);
  ASSERT_EQ(cairo_image_surface_get_width(theirs), ours.width);
  ASSERT_EQ(cairo_image_surface_get_height(theirs), ours.height);
  const unsigned char* data = cairo_image_surface_get_data(theirs);
  const int stride = cairo_image_surface_get_stride(theirs);
  for (int y = 0; y < ours.height; ++y) {
    for (int x = 0; x < ours.width; ++x) {
      uint32_t pixel;
      std::memcpy(&pixel, data + y * stride + 4 * x, sizeof pixel);
      ASSERT_EQ(pixel & 0xFFFFFFu, ours.At(x, y)) << x << ", " << y;
    }
  }
  cairo_surface_destroy(theirs);
}

}  // namespace
