// The Linux registry hive: its file form, what it refuses to parse, and that a damaged hive or
// two writers at once lose nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "RegistryHive.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/Registry.h"
#include "tests/platform/storage/linux/ChildProcesses.h"
#include "tests/support/Scratch.h"

namespace {

using namespace platform;

// Checks the hive at two levels: CRegistryHive alone, turning keys and values into text and back,
// and the registry functions working on the scratch folder's "registry" file. The fixture's Store
// and Has go through those functions, opening and closing a key on each call, so the tests can
// damage, resize or replace the file between calls and see how the next one reacts. Later tests
// cover where the file lies, which temporary files a change clears away, and writers running side
// by side.
TEST(RegistryHive, FormatsAndParsesAnyNameAndBytes) {
  CRegistryHive hive;
  // The second name holds what the text form must escape: a quote, a non-ASCII letter and a lone
  // surrogate.
  const std::vector<std::u16string> path = {u"Software", u"we\"ird \u00E9\xD800"};
  hive.AddKey(1, path);
  std::string bytes;
  // All 256 byte values, zero and line feed among them, so data that was cut at a zero or written
  // raw would not come back equal.
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  EXPECT_TRUE(hive.SetValue(1, path, u"", 3, bytes));
  EXPECT_TRUE(hive.SetValue(1, path, u"Tab\there", 0, ""));
  EXPECT_TRUE(hive.SetValue(1, path, u"back\\slash", 0, "y"));
  // A value directly at a root, with an empty path. Its type is the largest that fits: one more,
  // 4294967296, is refused in the next test.
  EXPECT_TRUE(hive.SetValue(0, {}, u"AtRoot", 4294967295u, "x"));
  const std::string text = hive.Format();

  CRegistryHive parsed;
  ASSERT_TRUE(parsed.Parse(text)) << text;
  // Formatting the parsed hive again compares all of it at once; the lookups below then check
  // single values, with names in another case.
  EXPECT_EQ(parsed.Format(), text);
  ASSERT_NE(parsed.FindValue(1, path, u""), nullptr);
  EXPECT_EQ(parsed.FindValue(1, path, u"")->data, bytes);
  EXPECT_EQ(parsed.FindValue(1, path, u"TAB\tHERE")->type, 0u);
  EXPECT_EQ(parsed.FindValue(0, {}, u"atroot")->type, 4294967295u);
  EXPECT_EQ(parsed.FindValue(1, path, u"BACK\\SLASH")->data, "y");
  // "Software" was never added by itself; it exists as the parent of the key that was.
  EXPECT_TRUE(parsed.HasKey(1, {u"SOFTWARE"}));
  EXPECT_NE(text.find("key HKEY_CURRENT_USER \"Software\" \"we\\\"ird \\u00e9\\ud800\""),
            std::string::npos)
      << text;
}

TEST(RegistryHive, RefusesAnythingOutOfForm) {
  const std::string header = "bandreject-registry 1\n";
  const std::string key = "key HKEY_CURRENT_USER \"a\"\n";
  // Each body follows a good header, so the refusal is due to the body. The accepted form, with
  // "-" for empty data, is parsed at the end of the test.
  const char* const bodies[] = {
      "key HKEY_CURRENT_USER \"a\"",                                 // no final line feed
      "value \"v\" 0 00\n",                                          // a value before any key
      "key HKEY_NOWHERE \"a\"\n",                                    // unknown root
      "key HKEY_CURRENT_USER \"a\n",                                 // open quote
      "key HKEY_CURRENT_USER \"a\\x\"\n",                            // unknown escape
      "key HKEY_CURRENT_USER \"a\\u12\"\n",                          // short escape
      "key HKEY_CURRENT_USER \"\"\n",                                // empty component
      "key HKEY_CURRENT_USER \"a\\\\b\"\n",                          // backslash inside a component
      "key HKEY_CURRENT_USER  \"a\"\n",                              // doubled blank
      "key HKEY_CURRENT_USER \"a\" \n",                              // trailing blank
      "key HKEY_CURRENT_USER \"a\"\nkey HKEY_CURRENT_USER \"A\"\n",  // the same key twice
      "key HKEY_CURRENT_USER \"\x01\"\n",                            // control character
      "key HKEY_CURRENT_USER \"\xC3\xA9\"\n",                        // raw non-ASCII
      "key HKEY_CURRENT_USER \"a\"\nvalue \"v\" 0 0\n",              // odd hex
      "key HKEY_CURRENT_USER \"a\"\nvalue \"v\" 0 zz\n",             // not hex
      "key HKEY_CURRENT_USER \"a\"\nvalue \"v\" 4294967296 -\n",     // type too large
      "key HKEY_CURRENT_USER \"a\"\nvalue \"v\" -1 -\n",             // negative type
      "key HKEY_CURRENT_USER \"a\"\nvalue \"v\" 0\n",                // no data
      "key HKEY_CURRENT_USER \"a\"\nvalue \"v\" 0 - x\n",            // extra field
      "key HKEY_CURRENT_USER \"a\"\nvalue \"v\" 0 -\nvalue \"V\" 0 -\n",  // the same value twice
      "key HKEY_CURRENT_USER \"a\"\n\n",                                  // empty line
      "something else\n",
  };
  for (const char* body : bodies) {
    CRegistryHive hive;
    EXPECT_FALSE(hive.Parse(header + body)) << body;
    // Several bodies start with a good line for key "a" and fail later. The key must still be
    // absent: a failed parse leaves nothing half read in the hive.
    EXPECT_FALSE(hive.HasKey(1, {u"a"})) << body;
  }
  CRegistryHive hive;
  // Another number in the header is refused, and so is a missing header.
  EXPECT_FALSE(hive.Parse("bandreject-registry 2\n" + key));
  EXPECT_FALSE(hive.Parse(key));
  EXPECT_TRUE(hive.Parse(header + key + "value \"v\" 0 -\n"));
  // Empty text needs no header and counts as a valid hive.
  EXPECT_TRUE(hive.Parse(""));
}

// Works on the hive file through the public functions, with a scratch folder for each test.
class RegistryFile : public ::testing::Test {
 protected:
  CScratch scratch;

  // Creates the scratch key or opens the one that is there, then sets one four-byte value. Returns
  // the first status that is not success, so callers can tell a damaged hive from one that is too
  // large.
  int32_t Store(const std::u16string& name, uint32_t value) {
    HKEY key = nullptr;
    const int32_t status = CreateRegistryKey(scratch.Root(), scratch.Key(), &key);
    if (status != kRegistrySuccess) return status;
    const int32_t set = SetRegistryValue(key, name.c_str(), kRegistryTypeNone, &value, 4);
    CloseRegistryKey(key);
    return set;
  }

  // False for any failure, whether the key cannot be opened or the value is missing. The four-byte
  // buffer fits what Store writes.
  bool Has(const std::u16string& name) {
    HKEY key = nullptr;
    if (OpenRegistryKey(scratch.Root(), scratch.Key(), &key) != kRegistrySuccess) return false;
    uint32_t value = 0;
    uint32_t size = 4;
    const int32_t status = QueryRegistryValue(key, name.c_str(), nullptr, &value, &size);
    CloseRegistryKey(key);
    return status == kRegistrySuccess;
  }
};

TEST_F(RegistryFile, ADamagedHiveIsNeverOverwritten) {
  ASSERT_EQ(Store(u"v", 1), kRegistrySuccess);
  // The added piece is a value line cut short, without its line feed, while everything before it
  // is still intact and worth keeping.
  const std::string damaged = scratch.Read("registry") + "value cut sh";
  scratch.Write("registry", damaged);
  HKEY key = nullptr;
  EXPECT_EQ(OpenRegistryKey(scratch.Root(), scratch.Key(), &key), kRegistryCorrupt);
  // A null path opens the root itself, and even that reports the damage.
  EXPECT_EQ(OpenRegistryKey(scratch.Root(), nullptr, &key), kRegistryCorrupt);
  EXPECT_EQ(CreateRegistryKey(scratch.Root(), scratch.Key(), &key), kRegistryCorrupt);
  EXPECT_EQ(Store(u"w", 2), kRegistryCorrupt);
  // Neither the create nor the store may have touched the file, not even to repair it.
  EXPECT_EQ(scratch.Read("registry"), damaged);
}

TEST_F(RegistryFile, ChangesMadeElsewhereAreSeenAtOnce) {
  ASSERT_EQ(Store(u"v", 1), kRegistrySuccess);
  // Opens the key anew on each call and gives 0 on failure, which is why the test stores only 1, 2
  // and 3.
  auto read = [&] {
    HKEY key = nullptr;
    uint32_t value = 0;
    uint32_t size = 4;
    if (OpenRegistryKey(scratch.Root(), scratch.Key(), &key) != kRegistrySuccess) return 0u;
    QueryRegistryValue(key, u"v", nullptr, &value, &size);
    CloseRegistryKey(key);
    return value;
  };
  EXPECT_EQ(read(), 1u);
  // Rewritten in place, as an editor might: same file, same size, other bytes.
  std::string text = scratch.Read("registry");
  // Data is kept as hex with the low byte first, so 1 stands as 01000000 and this edit makes it 2.
  // The length stays the same, so a cached copy checked by file size alone would go unnoticed as
  // stale.
  text.replace(text.find("01000000"), 8, "02000000");
  scratch.Write("registry", text);
  EXPECT_EQ(read(), 2u);
  ASSERT_EQ(Store(u"v", 3), kRegistrySuccess);
  EXPECT_EQ(read(), 3u);
}

TEST_F(RegistryFile, AHiveBeyondTheLimitIsRefusedUnread) {
  ASSERT_EQ(Store(u"v", 1), kRegistrySuccess);
  const std::filesystem::path hive = scratch.Path("registry");
  HKEY key = nullptr;
  // Zeros after the hive's text: one at the limit is read, and found damaged.
  std::filesystem::resize_file(hive, kLargestFile);
  // Corrupt, not too large: the limit itself is still allowed, and one byte more is not.
  EXPECT_EQ(OpenRegistryKey(scratch.Root(), scratch.Key(), &key), kRegistryCorrupt);
  std::filesystem::resize_file(hive, kLargestFile + 1);
  EXPECT_EQ(OpenRegistryKey(scratch.Root(), scratch.Key(), &key), kRegistryFileTooLarge);
  EXPECT_EQ(CreateRegistryKey(scratch.Root(), scratch.Key(), &key), kRegistryFileTooLarge);
  // The refused create must neither cut nor rewrite the file.
  EXPECT_EQ(std::filesystem::file_size(hive), kLargestFile + 1);
}

TEST_F(RegistryFile, AnUnreadableHiveFailsLikeAMissingKey) {
  std::filesystem::create_directory(scratch.Path("registry"));  // a folder, not a file
  HKEY key = nullptr;
  // Only failure is required here, not a particular status.
  EXPECT_NE(OpenRegistryKey(scratch.Root(), scratch.Key(), &key), kRegistrySuccess);
  EXPECT_NE(Store(u"v", 1), kRegistrySuccess);
}

TEST_F(RegistryFile, TheHiveLocationIsASettingWithADefaultUnderTheConfigFolder) {
  const std::filesystem::path config = scratch.Path("config");
  // Without this variable the hive falls back to bandreject/registry under XDG_CONFIG_HOME. The
  // test makes neither folder itself, so the store has to.
  unsetenv("BANDREJECT_REGISTRY");
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  EXPECT_EQ(Store(u"v", 1), kRegistrySuccess);
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_TRUE(std::filesystem::exists(config / "bandreject" / "registry"));
}

TEST_F(RegistryFile, ChangesLeaveNoTemporaryFilesBehind) {
  // Five changes under the names "va" to "ve", each a store of its own.
  for (uint32_t i = 0; i < 5; ++i) ASSERT_EQ(Store(u"v" + std::u16string(1, u'a' + i), i), 0);
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.Path(""))) {
    files.push_back(entry.path().filename().string());
  }
  // The whole listing is compared, so a lock file left beside the hive would fail the test as
  // well.
  EXPECT_EQ(files, std::vector<std::string>{"registry"});
}

// A writer killed between making its temporary file and renaming it leaves the file behind; the
// next change removes it, and nothing that is not such a file.
TEST_F(RegistryFile, TheNextChangeRemovesTemporaryFilesOfKilledWriters) {
  ASSERT_EQ(Store(u"v", 1), kRegistrySuccess);
  // Near misses of a leftover's name: another file's prefix, no marker, five characters instead of
  // six, a seventh added, and six of which one is neither letter nor digit.
  const std::vector<std::string> kept = {"other.bandreject-aZ09xY", "registry.backup",
                                         "registry.bandreject-aZ09x", "registry.bandreject-aZ09xY~",
                                         "registry.bandreject-aZ09x~"};
  for (const std::string& name : kept) scratch.Write(name.c_str(), "kept");
  // The one file here that the next store must remove.
  scratch.Write("registry.bandreject-aZ09xY", "left");
  // Named as leftovers, but no plain file of this user's: a named pipe, a link, and, as root can
  // make one, another user's file.
  std::vector<std::string> notOurs = {"registry.bandreject-fifo00", "registry.bandreject-link00"};
  ASSERT_EQ(mkfifo(scratch.Path(notOurs[0].c_str()).c_str(), 0600), 0);
  // The link points to a plain file of this user's, so a check that followed it would wrongly take
  // it for a leftover.
  ASSERT_EQ(symlink("registry.backup", scratch.Path(notOurs[1].c_str()).c_str()), 0);
  // Giving a file away takes root's rights; for other users this case is left out of the expected
  // list too.
  if (geteuid() == 0) {
    notOurs.push_back("registry.bandreject-other0");
    scratch.Write(notOurs[2].c_str(), "another user's");
    ASSERT_EQ(chown(scratch.Path(notOurs[2].c_str()).c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(Store(u"w", 2), kRegistrySuccess);
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.Path(""))) {
    const std::string file = entry.path().filename().string();
    if (file != "registry") files.push_back(file);
  }
  // A directory is listed in no particular order, so both lists are sorted before they are
  // compared.
  std::sort(files.begin(), files.end());
  std::vector<std::string> left = kept;
  left.insert(left.end(), notOurs.begin(), notOurs.end());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(files, left);
}

TEST_F(RegistryFile, WritersInOtherProcessesAndThreadsLoseNothing) {
  constexpr int kProcesses = 4;
  constexpr int kThreads = 3;
  constexpr int kValues = 15;
  // Gives each write a name of its own, such as "p1t2v3", so no writer replaces another's value
  // and each loss shows up in the count. The text is plain ASCII and can be widened character by
  // character.
  auto name = [](int process, int thread, int value) {
    const std::string text =
        "p" + std::to_string(process) + "t" + std::to_string(thread) + "v" + std::to_string(value);
    return std::u16string(text.begin(), text.end());
  };
  // The threads are started inside each child, after the fork, so processes and threads compete
  // for the one hive file together.
  ExpectEveryChildSucceeds(kProcesses, [&](int p) {
    std::vector<std::thread> threads;
    std::atomic<bool> ok{true};
    for (int t = 0; t < kThreads; ++t) {
      // The thread's number is captured by value because the loop goes on changing it; the rest
      // may be references, since the threads are joined before those go away.
      threads.emplace_back([&, t] {
        for (int v = 0; v < kValues; ++v) {
          const int32_t status = Store(name(p, t, v), static_cast<uint32_t>(v));
          if (status != kRegistrySuccess) {
            std::fprintf(stderr, "store failed: %d\n", status);
            ok = false;
          }
        }
      });
    }
    for (auto& thread : threads) thread.join();
    return ok.load();
  });
  int found = 0;
  for (int p = 0; p < kProcesses; ++p) {
    for (int t = 0; t < kThreads; ++t) {
      for (int v = 0; v < kValues; ++v) found += Has(name(p, t, v)) ? 1 : 0;
    }
  }
  // 4 processes, 3 threads and 15 values make 180. A writer that rewrote the hive from a stale
  // copy would drop another's value and lower the count.
  EXPECT_EQ(found, kProcesses * kThreads * kValues);
}

}  // namespace
