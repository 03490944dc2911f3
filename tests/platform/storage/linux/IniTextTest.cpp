// The Linux INI writer: edits touch one line and keep every other byte of the file; files too
// large for settings are refused.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "IniText.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/ProfileFile.h"
#include "platform/storage/Registry.h"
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
      // A carriage return alone ends a line too; what is added ends as the file's first line.
      {"[S]\r\na=1\r", u"S", u"b", u"2", "[S]\r\na=1\rb=2\r\n"},
      // The file's line breaks are kept and used.
      {"[S]\r\na=1\r\n", u"S", u"b", u"2", "[S]\r\na=1\r\nb=2\r\n"},
      {"[S]\r\na=1\r\n", u"S", u"a", u"3", "[S]\r\na=3\r\n"},
      // A file of carriage returns alone gets more of them.
      {"[S]\ra=1\r", u"S", u"b", u"2", "[S]\ra=1\rb=2\r"},
      {"[S]\ra=1\r", u"S", u"a", u"3", "[S]\ra=3\r"},
      {"[S]\ra=1", u"New", u"k", u"v", "[S]\ra=1\r\r[New]\rk=v\r"},
      {"[S]\ra=1\r", u"New", u"k", u"v", "[S]\ra=1\r\r[New]\rk=v\r"},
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

TEST(IniText, ReadsEveryKindOfLineEnd) {
  const struct {
    const char* text;
    const char16_t* key;
    const char16_t* value;  // null: missing
  } cases[] = {
      {"[S]\na=1\nb=2\n", u"b", u"2"},         {"[S]\r\na=1\r\nb=2\r\n", u"b", u"2"},
      {"[S]\ra=1\rb=2\r", u"a", u"1"},         {"[S]\ra=1\rb=2", u"b", u"2"},
      {"[S]\r\ra=1\n\rb=2\r\n", u"b", u"2"},    // mixed, with blank lines between
      {"[T]\ra=1\r[S]\rb=2\r", u"a", nullptr},  // a's section ends at the next one
  };
  for (const auto& c : cases) {
    std::u16string value;
    const bool found = CIniText(c.text).Find(u"S", c.key, value);
    EXPECT_EQ(found, c.value != nullptr) << c.text;
    if (c.value != nullptr) {
      EXPECT_EQ(value, c.value) << c.text;
    }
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

TEST(ProfileFileLinux, NumbersBeyondThirtyTwoBitsSaturateAndLinesMayEndInCarriageReturns) {
  CScratch scratch;
  const TestWideString file = scratch.File("numbers.ini");
  const struct {
    const char* text;
    int32_t expected;
  } cases[] = {
      {"99999999999999999999", INT32_MAX},
      {"4294967296", INT32_MAX},
      {"4294968296", INT32_MAX},
      {"0x100000000", INT32_MAX},
      {"4294967295", -1},
      {"2147483648", INT32_MIN},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"-2147483649", INT32_MIN},
      {"-99999999999999999999", INT32_MIN},
      {"-4294967295", INT32_MIN},
      {"-0x80000001", INT32_MIN},
  };
  for (const char* lineEnd : {"\n", "\r\n", "\r"}) {
    for (const auto& c : cases) {
      scratch.Write("numbers.ini", std::string("[S]") + lineEnd + "before=1" + lineEnd +
                                       "k=" + c.text + lineEnd + "after=2" + lineEnd);
      EXPECT_EQ(platform::ReadProfileInt(u"S", u"k", 5, file.c_str()), c.expected) << c.text;
      EXPECT_EQ(platform::ReadProfileInt(u"S", u"after", 5, file.c_str()), 2) << c.text;
    }
  }
}

// As on a full disk: a write that fails leaves the folder as it was, also when the file it was
// to make did not exist (its lock is taken on the file, made for that).
TEST(ProfileFileLinux, AWriteThatFailsOnAFullDiskLeavesTheFolderAsItWas) {
  CScratch scratch;
  const TestWideString file = scratch.File("new.ini");
  HKEY key = nullptr;
  const std::function<bool()> writes[] = {
      [&] { return platform::WriteProfileText(u"S", u"k", u"a value", file.c_str()); },
      [&] {
        const uint32_t value = 7;
        return platform::CreateRegistryKey(scratch.Root(), scratch.Key(), &key) ==
                   platform::kRegistrySuccess &&
               platform::SetRegistryValue(key, u"v", 0, &value, 4) == platform::kRegistrySuccess;
      },
  };
  for (const auto& write : writes) {
    ExpectEveryChildSucceeds(1, [&](int) {
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit {};
      limit.rlim_cur = limit.rlim_max = 8;  // room for no file of ours
      setrlimit(RLIMIT_FSIZE, &limit);
      return !write();
    });
    EXPECT_TRUE(std::filesystem::is_empty(scratch.Path("")))
        << *std::filesystem::directory_iterator(scratch.Path(""));
  }
}

// A rewrite replaces the file by a temporary one, which mkstemp makes 0600: the INI file and the
// hive keep the modes they had.
TEST(ProfileFileLinux, ARewrittenFileKeepsItsMode) {
  CScratch scratch;
  const TestWideString file = scratch.File("modes.ini");
  const auto mode = [&](const char* name) {
    struct stat status {};
    EXPECT_EQ(stat(scratch.Path(name).c_str(), &status), 0) << name;
    return status.st_mode & 07777;
  };
  for (const mode_t wanted : {0644u, 0660u}) {
    SCOPED_TRACE(wanted);
    scratch.Write("modes.ini", "[S]\nk=1\n");
    chmod(scratch.Path("modes.ini").c_str(), wanted);
    ASSERT_TRUE(platform::WriteProfileText(u"S", u"k", u"2", file.c_str()));
    EXPECT_EQ(mode("modes.ini"), wanted);

    HKEY key = nullptr;
    ASSERT_EQ(platform::CreateRegistryKey(scratch.Root(), scratch.Key(), &key),
              platform::kRegistrySuccess);
    chmod(scratch.Path("registry").c_str(), wanted);
    const uint32_t value = wanted;
    EXPECT_EQ(platform::SetRegistryValue(key, u"v", 0, &value, 4), platform::kRegistrySuccess);
    platform::CloseRegistryKey(key);
    EXPECT_EQ(mode("registry"), wanted);
  }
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
