#include <gtest/gtest.h>

#include <string>

#include "platform/Utf.h"

namespace {

TEST(Utf, RoundTripsTextOfEveryLength) {
  const std::string texts[] = {"", "Band Reject Filter", "caf\xC3\xA9", "\xE2\x82\xAC 5",
                               "\xF0\x9F\x8E\xB5 notes"};
  for (const auto& text : texts) EXPECT_EQ(platform::ToUtf8(platform::FromUtf8(text)), text);
  EXPECT_EQ(platform::FromUtf8("\xF0\x9F\x8E\xB5"), u"\U0001F3B5");  // a surrogate pair
}

// Every byte that does not begin a well-formed sequence becomes one U+FFFD; what follows it
// is read afresh.
TEST(Utf, ReplacesEachByteOfIllFormedUtf8) {
  const struct {
    const char* utf8;
    std::u16string utf16;
  } cases[] = {
      {"a\xFF"
       "b",
       u"a\uFFFDb"},
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong '/'
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // a surrogate, encoded
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
      {"\xE2\x82", u"\uFFFD\uFFFD"},                      // cut short
  };
  for (const auto& c : cases) EXPECT_EQ(platform::FromUtf8(c.utf8), c.utf16) << c.utf8;
}

TEST(Utf, WritesALoneSurrogateAsTheReplacementCharacter) {
  EXPECT_EQ(platform::ToUtf8(u"a\xD800"
                             "b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(platform::ToUtf8(platform::View(nullptr)), "");
}

}  // namespace
