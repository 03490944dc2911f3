// The number conversions of edit texts.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/HostWindow.h"
#include "ui/framework/TextNumbers.h"

namespace {

TEST(TextNumbers, ScanUnsignedReadsLikeFormattedInput) {
  struct Case {
    std::u16string text;
    bool read;
    uint32_t value;
  };
  // Arithmetic is modulo 2^32: "-7" gives 4294967296 - 7 = 4294967289, and 4294967296 gives 0. A
  // sign must be followed at once by a digit, so "- 5" yields no value.
  const Case cases[] = {
      {u"0", true, 0},
      {u"20000", true, 20000},
      {u" \t0100", true, 100},
      {u"100a", true, 100},
      {u"+5", true, 5},
      {u"-7", true, 4294967289u},
      {u"4294967295", true, 4294967295u},
      {u"4294967296", true, 0},
      {u"", false, 0},
      {u"abc", false, 0},
      {u"-", false, 0},
      {u"- 5", false, 0},
  };
  for (const Case& c : cases) {
    const auto value = ScanUnsigned(FromU16(c.text));
    EXPECT_EQ(value.has_value(), c.read) << std::string(c.text.begin(), c.text.end());
    // Compares only when a value is both present and expected, so an empty result is never
    // dereferenced.
    if (value && c.read) {
      EXPECT_EQ(*value, c.value) << std::string(c.text.begin(), c.text.end());
    }
  }
}

TEST(TextNumbers, TextToIntegerIsZeroWithoutDigitsAndSaturates) {
  struct Case {
    std::u16string text;
    int32_t value;
  };
  // Text without digits gives 0, the same as a typed 0. The lowest value is written as a
  // subtraction because 2147483648 does not fit an int.
  const Case cases[] = {
      {u"50", 50},
      {u" 0100", 100},
      {u"100a", 100},
      {u"-7", -7},
      {u"", 0},
      {u"abc", 0},
      {u"9999999999", 2147483647},
      {u"-9999999999", -2147483647 - 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TextToInteger(FromU16(c.text)), c.value) << std::string(c.text.begin(), c.text.end());
}

TEST(TextNumbers, UnsignedToTextIsPlainDecimal) {
  EXPECT_EQ(ToU16(UnsignedToText(0)), u"0");
  EXPECT_EQ(ToU16(UnsignedToText(20000)), u"20000");
  // Would come out as -1 if the value passed through a signed type.
  EXPECT_EQ(ToU16(UnsignedToText(4294967295u)), u"4294967295");
}

}  // namespace
