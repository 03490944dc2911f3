// Float samples to integers: rounding to nearest, clipping counted, dither that repeats.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/files/IntegerConverter.h"

namespace cli {
namespace {

TEST(IntegerConverter, RoundsToNearestWithTiesToEvenAndClipsEachEnd) {
  const double lsb = 1.0 / 32768.0;
  const struct {
    double in;  // in 16-bit steps, times lsb
    int32_t out;
    bool clipped;
  } cases[] = {
      {0.0, 0, false},           {0.25, 0, false},          {0.5, 0, false},
      {0.75, 1, false},          {1.5, 2, false},           {2.5, 2, false},
      {-0.25, 0, false},         {-0.5, 0, false},          {-0.75, -1, false},
      {-1.5, -2, false},         {-1.0, -1, false},         {-7.0, -7, false},
      {32766.5, 32766, false},   {32767.0, 32767, false},   {32767.25, 32767, false},
      {32767.5, 32767, true},    {32768.0, 32767, true},    {1e9, 32767, true},
      {-32768.0, -32768, false}, {-32768.5, -32768, false}, {-32768.75, -32768, true},
      {-1e9, -32768, true},
  };
  for (const auto& c : cases) {
    CIntegerConverter converter(16, false);
    const float in = static_cast<float>(c.in * lsb);
    ASSERT_EQ(static_cast<double>(in), c.in * lsb) << c.in;  // exact in float
    int32_t out = 0;
    converter.Convert(&in, &out, 1);
    EXPECT_EQ(out, c.out * 65536) << c.in;  // left-justified
    EXPECT_EQ(converter.Clipped(), c.clipped ? 1 : 0) << c.in;
  }
}

TEST(IntegerConverter, EveryWidthPlacesItsStepsAtTheTopAndKeepsExactValues) {
  for (int bits : {8, 16, 24, 32}) {
    SCOPED_TRACE(bits);
    CIntegerConverter converter(bits, false);
    const float in[] = {0.5f, -0.5f, -1.0f, 1.0f, std::nanf(""), INFINITY, -INFINITY};
    int32_t out[7];
    converter.Convert(in, out, 7);
    EXPECT_EQ(out[0], 1 << 30);
    EXPECT_EQ(out[1], -(1 << 30));
    EXPECT_EQ(out[2], INT32_MIN);
    EXPECT_EQ(out[3], static_cast<int32_t>(((int64_t{1} << (bits - 1)) - 1) << (32 - bits)));
    EXPECT_EQ(out[4], 0);
    EXPECT_EQ(out[5], out[3]);
    EXPECT_EQ(out[6], INT32_MIN);
    EXPECT_EQ(converter.Clipped(), 3);  // 1.0 and the two infinities
  }
}

TEST(IntegerConverter, DitherIsTriangularWithinOneStepAndRepeats) {
  const std::size_t count = 200000;
  std::vector<float> in(count, static_cast<float>(0.25 / 32768.0));  // a quarter step
  std::vector<int32_t> first(count), second(count);
  CIntegerConverter a(16, true), b(16, true);
  a.Convert(in.data(), first.data(), count);
  b.Convert(in.data(), second.data(), count);
  EXPECT_EQ(first, second);  // the same seed for every file
  double sum = 0;
  int counts[3] = {};
  for (int32_t v : first) {
    const int step = v / 65536;
    ASSERT_GE(step, -1);
    ASSERT_LE(step, 1);
    ++counts[step + 1];
    sum += step;
  }
  // Triangular noise over (-1, 1) plus 0.25 rounds to -1, 0 and 1 with these chances; the mean
  // is the signal itself, where plain rounding would give 0.
  EXPECT_NEAR(counts[0] / double(count), 0.5 * 0.25 * 0.25, 0.005);
  EXPECT_NEAR(counts[2] / double(count), 0.5 * 0.75 * 0.75, 0.005);
  EXPECT_NEAR(sum / count, 0.25, 0.01);
}

}  // namespace
}  // namespace cli
