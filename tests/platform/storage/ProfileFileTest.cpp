// The INI-file functions. Under Wine they are Windows' own, so every case here states a Windows
// behaviour that the Linux build's layer must share.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/storage/ProfileFile.h"
#include "tests/support/Scratch.h"

namespace {

// Gives each test its own scratch directory and INI file, along with short forms of the platform's
// calls that take narrow literals and widen them.
class ProfileFile : public ::testing::Test {
 protected:
  CScratch scratch;
  // Initialised from scratch, so it has to stay declared after it.
  const TestWideString file = scratch.File("test.ini");

  // Replaces the whole content, so a test can call it again for each case.
  void Write(const std::string& text) { scratch.Write("test.ini", text); }

  // The default of -99 tells a missing key from one that reads as 0.
  int32_t Int(const char* section, const char* key, int32_t defaultValue = -99) {
    // The widened strings are temporaries that live until the end of the full expression, so their
    // pointers hold for the call but must not be kept.
    return platform::ReadProfileInt(Wide(section).c_str(), Wide(key).c_str(), defaultValue,
                                    file.c_str());
  }

  // The capacity must not exceed the 256 characters of the buffer below. It includes the
  // terminating zero, on which the returned string relies.
  TestWideString String(const char* section, const char* key, const char* defaultText = "<none>",
                        uint32_t capacity = 256, uint32_t* count = nullptr) {
    PluginChar buffer[256];
    const uint32_t copied =
        platform::ReadProfileText(Wide(section).c_str(), Wide(key).c_str(),
                                  Wide(defaultText).c_str(), buffer, capacity, file.c_str());
    if (count != nullptr) *count = copied;
    return TestWideString(buffer);
  }

  bool Set(const char* section, const char* key, const char* value) {
    return platform::WriteProfileText(Wide(section).c_str(), Wide(key).c_str(), Wide(value).c_str(),
                                      file.c_str());
  }
};

TEST_F(ProfileFile, IntegersAreSignedAndReadUpToTheFirstOtherCharacter) {
  Write(
      "[S]\nneg=-5\nplus=+7\nblanks =   -12   \nsuffix=12abc\nhex=0x1F\nword=abc\nempty=\n"
      "big=4294967295\nquoted=\"42\"\nupper=0X10\nbinary=0b11\nlong=" +
      std::string(29, '0') + "12345\n");
  // Text with no leading number reads as 0, but an empty value gives the default. 4294967295 wraps
  // to -1 in 32 bits. The prefixes 0x and 0b count only in lower case: 0X10 stops at the X and
  // gives 0. After 29 zeros, the digits 12345 no longer have an effect.
  const struct {
    const char* key;
    int32_t expected;
  } cases[] = {{"neg", -5},  {"plus", 7},    {"blanks", -12}, {"suffix", 12}, {"hex", 31},
               {"word", 0},  {"empty", -99}, {"big", -1},     {"quoted", 42}, {"missing", -99},
               {"upper", 0}, {"binary", 3},  {"long", 0}};
  for (const auto& c : cases) EXPECT_EQ(Int("S", c.key), c.expected) << c.key;
  EXPECT_EQ(Int("Other", "neg"), -99);
}

TEST_F(ProfileFile, NamesIgnoreCaseAndBlanksAndTheFirstMatchWins) {
  Write(
      "; a comment\n[First]\nKey=one\nkey=two\n  Spaced Key   =  spaced value  \n\n"
      "[ Padded ]\nKey=padded\n[first]\nKey=three\nOnlyHere=x\n");
  EXPECT_EQ(String("FIRST", "KEY"), Wide("one"));
  EXPECT_EQ(String("first", "spaced key"), Wide("spaced value"));
  // Blanks around the names that are asked for are dropped too, not just those in the file.
  EXPECT_EQ(String(" First ", " Key "), Wide("one"));
  // Only the first section of a name is searched.
  EXPECT_EQ(String("First", "OnlyHere"), Wide("<none>"));
  // Blanks inside the brackets do not belong to the name.
  EXPECT_EQ(String("Padded", "Key"), Wide("padded"));
}

TEST_F(ProfileFile, StringsAreCutToTheBufferAndDefaultsLoseTrailingBlanks) {
  Write("[S]\nlong=abcdef\nquoted=\"in quotes\"\nhalf=\"open\nsingle='one'\n");
  uint32_t count = 0;
  // Room for 4 characters means three of text and the terminating zero; the count leaves the zero
  // out.
  EXPECT_EQ(String("S", "long", "", 4, &count), Wide("abc"));
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(String("S", "missing", "default   ", 256, &count), Wide("default"));
  EXPECT_EQ(count, 7u);
  EXPECT_EQ(String("S", "quoted"), Wide("in quotes"));
  // Quotes are removed only as a pair, single or double; one without its partner stays in the
  // value.
  EXPECT_EQ(String("S", "half"), Wide("\"open"));
  EXPECT_EQ(String("S", "single"), Wide("one"));
}

TEST_F(ProfileFile, OddLinesReadAsWindowsReadsThem) {
  // What follows the closing bracket is ignored, so [S]junk opens S. A semicolon does not hide a
  // line from a search for its full name: it is simply part of the key ;k1.
  Write(
      "top=before any section\n[S]junk\n;k1=commented\nk1 = 5 ; not a comment\n"
      "\tk2\t=\ttab\t\nflag\n[T\nk3=in T\n[]\nk4=unnamed\n[U]\n=no name\nk5==double\n");
  const struct {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"S", "k1", "5 ; not a comment"},
      {"S", ";k1", "commented"},
      {"S", "flag", "<none>"},  // a key without "=" reads as missing
      {"S", "[T", "<none>"},    // so does "[T", which opened no section:
      {"S", "k3", "in T"},      // the lines after it are still in S
      {"", "k4", "<none>"},     // a section without a name is never found
      {"U", "k5", "=double"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(String(c.section, c.key), Wide(c.expected)) << c.section << "/" << c.key;
  }
  // Tabs around a key and its value are trimmed as blanks are.
  EXPECT_EQ(String("s", "K2"), Wide("tab"));
  EXPECT_EQ(Int("S", "k1"), 5);
  EXPECT_EQ(Int("S", "flag"), -99);
}

TEST_F(ProfileFile, ASectionExistsWhenTheReadersWouldFindIt) {
  Write("[First]\nk=1\n[ Padded ]\n[Empty]\n[]\nk=2\n;[Commented]\n[Unclosed\n");
  // A section needs no keys to exist. One without a name does not count, nor does one behind a
  // semicolon or without its closing bracket.
  const struct {
    const char* section;
    bool exists;
  } cases[] = {
      {"First", true}, {"FIRST", true},  {" first ", true},    {"Padded", true},    {"Empty", true},
      {"", false},     {"Other", false}, {"Commented", false}, {"Unclosed", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::ProfileSectionExists(Wide(c.section).c_str(), file.c_str()), c.exists)
        << c.section;
  }
  EXPECT_FALSE(
      platform::ProfileSectionExists(Wide("First").c_str(), scratch.File("missing.ini").c_str()));
}

TEST_F(ProfileFile, MissingFileReadsDefaults) {
  // Nothing has been written yet, so there is no file to open.
  EXPECT_EQ(Int("S", "k", 5), 5);
  EXPECT_EQ(String("S", "k", "d"), Wide("d"));
}

TEST_F(ProfileFile, WritesUpdateInPlaceAddKeysAndSections) {
  Write("[A]\nx=1\nflag\n\n[B]\ny=2\n");
  EXPECT_TRUE(Set("a", "X", "10"));
  // A line without an equals sign reads as missing, yet once the key is written its value can be
  // read back.
  EXPECT_TRUE(Set("A", "FLAG", "on"));
  EXPECT_EQ(String("A", "flag"), Wide("on"));
  EXPECT_TRUE(Set("A", "z", "3"));
  EXPECT_TRUE(Set("C", "w", "4"));
  EXPECT_EQ(Int("A", "x"), 10);
  EXPECT_EQ(Int("A", "z"), 3);
  EXPECT_EQ(Int("B", "y"), 2);
  EXPECT_EQ(Int("C", "w"), 4);
  // The readers cannot show where a line landed, so the raw text is examined.
  const std::string text = scratch.Read("test.ini");
  // The new key lands in its own section, the new section at the end.
  EXPECT_LT(text.find("z=3"), text.find("[B]")) << text;
  EXPECT_GT(text.find("[C]"), text.find("y=2")) << text;
  // The old line must be gone, not merely hidden by a newer one. The line end in the pattern keeps
  // x=10 from matching.
  EXPECT_EQ(text.find("x=1\n"), std::string::npos) << text;
}

TEST_F(ProfileFile, WritingCreatesTheFile) {
  EXPECT_TRUE(Set("New", "k", "v"));
  EXPECT_EQ(String("New", "k"), Wide("v"));
}

TEST_F(ProfileFile, StructsCarryAChecksumThatMustMatch) {
  const uint8_t bytes[] = {0x01, 0x02, 0xFE};
  ASSERT_TRUE(
      platform::WriteProfileBytes(Wide("S").c_str(), Wide("data").c_str(), bytes, 3, file.c_str()));
  // Two hex digits a byte, then the low byte of their sum: 01 + 02 + FE = 101, so 01.
  EXPECT_EQ(String("S", "data"), Wide("0102FE01"));

  // Either case of hex digit is read, and text after the checksum is ignored. With size 0 the sum
  // is 00, which must still be present, so empty text fails. With size 2, 01 + 02 = 03 does not
  // match FE.
  const struct {
    const char* text;
    uint32_t size;
    bool ok;
  } cases[] = {
      {"0102FE01", 3, true},   {"0102fe01", 3, true},   {"0102FE02", 3, false},
      {"0102FE", 3, false},    {"0102FE0", 3, false},   {"0102FX01", 3, false},
      {"0102FE0101", 3, true}, {"0102FE01 x", 3, true}, {"0102FEZZ", 3, false},
      {"00", 0, true},         {"", 0, false},          {"0102FE", 2, false},
  };
  for (const auto& c : cases) {
    Write("[S]\ndata=" + std::string(c.text) + "\n");
    // One byte more than the largest size read, so that the last one shows any write past the end.
    uint8_t read[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(platform::ReadProfileBytes(Wide("S").c_str(), Wide("data").c_str(), read, c.size,
                                         file.c_str()),
              c.ok)
        << c.text;
    if (c.ok && c.size == 3) {
      EXPECT_EQ(std::memcmp(read, bytes, 3), 0) << c.text;
    } else if (!c.ok) {
      EXPECT_EQ(read[0], 0xEE) << c.text;  // a failed read leaves the buffer alone
    }
    EXPECT_EQ(read[3], 0xEE) << c.text;
  }
  uint8_t read[1];
  EXPECT_FALSE(
      platform::ReadProfileBytes(Wide("S").c_str(), Wide("none").c_str(), read, 1, file.c_str()));
}

}  // namespace
