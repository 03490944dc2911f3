// The Linux INI writer: edits touch one line and keep every other byte of the file; files too
// large for settings are refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "IniText.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/ProfileFile.h"
#include "tests/platform/storage/linux/ChildProcesses.h"
#include "tests/support/Scratch.h"

namespace {

using platform::CIniText;

std::string Edited(const std::string& text, const char16_t* section, const char16_t* key,
                   const char16_t* value) {
  CIniText ini(text);
  EXPECT_TRUE(ini.Set(section, key, value));
  return ini.Text();
}

TEST(IniText, EditsKeepEveryOtherLineAsItWas) {
  const struct {
    const char* before;
    const char16_t* section;
    const char16_t* key;
    const char16_t* value;
    const char* after;
  } cases[] = {
      // In place: the key's spelling and everything up to "=" stay.
      {"; top\n[S]\n  dryout = 5\n\n; keep\n[T]\nx=1\n", u"s", u"DryOut", u"7",
       "; top\n[S]\n  dryout =7\n\n; keep\n[T]\nx=1\n"},
      // Added after the section's last line, before the blank line that ends it.
      {"[S]\na=1\n; note\n\n[T]\n", u"S", u"b", u"2", "[S]\na=1\n; note\nb=2\n\n[T]\n"},
      // The section appended after a blank line; a last line without its break gets one.
      {"[S]\na=1", u"New", u"k", u"v", "[S]\na=1\n\n[New]\nk=v\n"},
      {"", u"New", u"k", u"v", "[New]\nk=v\n"},
      {"[S]", u"S", u"k", u"v", "[S]\nk=v\n"},
      // A carriage return alone at the end does not end the line: the key goes on a new one.
      {"[S]\r\na=1\r", u"S", u"b", u"2", "[S]\r\na=1\r\r\nb=2\r\n"},
      // The file's line breaks are kept and used.
      {"[S]\r\na=1\r\n", u"S", u"b", u"2", "[S]\r\na=1\r\nb=2\r\n"},
      {"[S]\r\na=1\r\n", u"S", u"a", u"3", "[S]\r\na=3\r\n"},
      // Carriage returns alone end no line here, but tell of a file made for them: new lines
      // end with both, never with a line feed alone after a carriage return.
      {"[S]\ra=1\r", u"S", u"b", u"2", "[S]\ra=1\r\r\nb=2\r\n"},
      {"[S]\ra=1", u"New", u"k", u"v", "[S]\ra=1\r\n\r\n[New]\r\nk=v\r\n"},
      // A key line without "=" gets one.
      {"[S]\nflag\n", u"S", u"flag", u"1", "[S]\nflag=1\n"},
      // Bytes that are not UTF-8 elsewhere survive; a byte-order mark too.
      {"\xEF\xBB\xBF[S]\nbad=\xFF\xFE\n", u"S", u"a", u"\u00E9",
       "\xEF\xBB\xBF[S]\nbad=\xFF\xFE\na=\xC3\xA9\n"},
      // Only the first section of the name is edited.
      {"[S]\na=1\n[S]\nb=1\n", u"S", u"b", u"2", "[S]\na=1\nb=2\n[S]\nb=1\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Edited(c.before, c.section, c.key, c.value), c.after) << c.before;
}

TEST(IniText, RefusesTextThatWouldBreakTheLines) {
  const struct {
    const char16_t* section;
    const char16_t* key;
    const char16_t* value;
  } cases[] = {{u"S", u"k", u"a\nb"}, {u"S", u"k", u"a\rb"}, {u"S\n[T]", u"k", u"v"},
               {u"S", u"k\nx", u"v"}, {u"S", u"a=b", u"v"},  {u"S", u"[T]", u"v"},
               {u"S]", u"k", u"v"},   {u"S", u"  ", u"v"},   {u" ", u"k", u"v"}};
  for (const auto& c : cases) {
    CIniText ini("[S]\nk=1\n");
    EXPECT_FALSE(ini.Set(c.section, c.key, c.value));
    EXPECT_EQ(ini.Text(), "[S]\nk=1\n");
  }
}

TEST(IniText, ReadsUtf8) {
  CIniText ini(
      "[Gr\xC3\xBC\xC3\x9F"
      "e]\nk=\xE2\x82\xAC 5\n");
  std::u16string value;
  EXPECT_TRUE(ini.Find(u"Gr\u00FC\u00DFe", u"K", value));
  EXPECT_EQ(value, u"\u20AC 5");
}

// A lone surrogate cannot be written as UTF-8 and becomes U+FFFD; the name it was written under
// still finds the key and the section.
TEST(IniText, FindsNamesWithALoneSurrogateUnderTheNameTheyWereWrittenWith) {
  const std::u16string section = u"S\xD800";
  const std::u16string key = u"k\xDF0A";
  CIniText ini("");
  ASSERT_TRUE(ini.Set(section, key, u"1"));
  ASSERT_TRUE(ini.Set(section, key, u"2"));
  EXPECT_EQ(ini.Text(), "[S\xEF\xBF\xBD]\nk\xEF\xBF\xBD=2\n");
  std::u16string value;
  EXPECT_TRUE(CIniText(ini.Text()).Find(section, key, value));
  EXPECT_EQ(value, u"2");
}

TEST(ProfileFileLinux, AFileBeyondTheLimitIsNeitherReadNorRewritten) {
  CScratch scratch;
  const TestWideString file = scratch.File("large.ini");
  // Zeros after the key, without taking the disk space: the size is all that differs.
  for (const std::uintmax_t size : {platform::kLargestFile, platform::kLargestFile + 1}) {
    scratch.Write("large.ini", "[S]\nk=7\n");
    std::filesystem::resize_file(scratch.Path("large.ini"), size);
    const bool refused = size > platform::kLargestFile;
    EXPECT_EQ(platform::ReadProfileInt(u"S", u"k", -1, file.c_str()), refused ? -1 : 7) << size;
    EXPECT_EQ(platform::WriteProfileText(u"S", u"k", u"8", file.c_str()), !refused) << size;
    if (refused) {
      EXPECT_EQ(std::filesystem::file_size(scratch.Path("large.ini")), size);
    }
  }
}

TEST(ProfileFileLinux, WritersInOtherProcessesLoseNothing) {
  CScratch scratch;
  const TestWideString file = scratch.File("shared.ini");
  constexpr int kProcesses = 4;
  constexpr int kKeys = 25;
  ExpectEveryChildSucceeds(kProcesses, [&](int p) {
    bool ok = true;
    for (int k = 0; k < kKeys; ++k) {
      const TestWideString key = Wide(("p" + std::to_string(p) + "k" + std::to_string(k)).c_str());
      ok = platform::WriteProfileText(u"S", key.c_str(), u"1", file.c_str()) && ok;
    }
    return ok;
  });
  int found = 0;
  for (int p = 0; p < kProcesses; ++p) {
    for (int k = 0; k < kKeys; ++k) {
      const TestWideString key = Wide(("p" + std::to_string(p) + "k" + std::to_string(k)).c_str());
      found += platform::ReadProfileInt(u"S", key.c_str(), 0, file.c_str());
    }
  }
  EXPECT_EQ(found, kProcesses * kKeys);
}

}  // namespace
