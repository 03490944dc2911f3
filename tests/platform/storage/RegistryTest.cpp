// The registry functions. Under Wine they are Windows' own, so every case here states a Windows
// behaviour that the Linux build's hive must share.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/storage/Registry.h"
#include "tests/support/Scratch.h"

namespace {

using namespace platform;

// Drives the registry functions through keys below a scratch root, checking both the status codes
// and the stored data. Keys are created first, values are written through the handle that creation
// gave, and the key is then reopened by path so that reads show what outlived the handle. Every
// call that opens or creates fills a handle that has to be closed again. Names are deliberately
// looked up in another case than they were written in.
class Registry : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so each has a CScratch of its own; the first
  // test relies on the scratch key not existing yet.
  CScratch scratch;

  // Appends the path as it stands, so it must bring its own leading backslash; an empty one gives
  // the scratch key itself.
  TestWideString Below(const char* path) const { return scratch.Key() + Wide(path); }
};

TEST_F(Registry, MissingKeysAreNotFoundAndCreatingMakesTheWholePath) {
  HKEY key = nullptr;
  EXPECT_EQ(OpenRegistryKey(scratch.Root(), scratch.Key(), &key), kRegistryNotFound);
  // One call makes the scratch key, "a" and "b", though none of the parents existed.
  ASSERT_EQ(CreateRegistryKey(scratch.Root(), Below("\\a\\b").c_str(), &key), kRegistrySuccess);
  EXPECT_EQ(CloseRegistryKey(key), kRegistrySuccess);
  // Besides the parents, these spell the same key in other ways: other case, a trailing backslash,
  // a doubled separator.
  for (const char* path : {"", "\\a", "\\A\\B", "\\a\\b\\", "\\a\\\\b"}) {
    EXPECT_EQ(OpenRegistryKey(scratch.Root(), Below(path).c_str(), &key), kRegistrySuccess) << path;
    CloseRegistryKey(key);
  }
  EXPECT_EQ(OpenRegistryKey(scratch.Root(), Below("\\a\\c").c_str(), &key), kRegistryNotFound);
}

TEST_F(Registry, ValuesKeepTypeAndBytesAndNamesIgnoreCase) {
  HKEY key = nullptr;
  ASSERT_EQ(CreateRegistryKey(scratch.Root(), scratch.Key(), &key), kRegistrySuccess);
  const uint32_t dword = 0xA1B2C3D4u;
  EXPECT_EQ(SetRegistryValue(key, Wide("Mixed").c_str(), kRegistryTypeDword, &dword, 4), 0);
  EXPECT_EQ(SetRegistryValue(key, Wide("Empty").c_str(), kRegistryTypeNone, nullptr, 0), 0);
  const uint32_t replaced = 7;
  // Differs from "Mixed" in case only, so it replaces that value, type included, instead of adding
  // a second one.
  EXPECT_EQ(SetRegistryValue(key, Wide("MIXED").c_str(), kRegistryTypeNone, &replaced, 4), 0);
  CloseRegistryKey(key);

  ASSERT_EQ(OpenRegistryKey(scratch.Root(), scratch.Key(), &key), kRegistrySuccess);
  uint32_t type = 99;
  uint8_t data[8];
  // The filler shows how far a query writes: after a four-byte value, data[4] must still be 0xEE.
  std::memset(data, 0xEE, sizeof data);
  // The size goes in as the buffer's capacity and comes out as the value's length, so it is set
  // anew before each query.
  uint32_t size = sizeof data;
  EXPECT_EQ(QueryRegistryValue(key, Wide("mixed").c_str(), &type, data, &size), 0);
  EXPECT_EQ(type, kRegistryTypeNone);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(data[0], 7);
  EXPECT_EQ(data[4], 0xEE);

  size = sizeof data;
  // A value without data is found and has size 0, unlike a missing one, which is an error.
  EXPECT_EQ(QueryRegistryValue(key, Wide("empty").c_str(), &type, data, &size), 0);
  EXPECT_EQ(size, 0u);

  size = 2;  // too small: the size is reported, the bytes stay
  data[0] = 0xEE;
  EXPECT_EQ(QueryRegistryValue(key, Wide("Mixed").c_str(), &type, data, &size), kRegistryMoreData);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(data[0], 0xEE);

  size = 0;  // no buffer: type and size only
  type = 99;
  EXPECT_EQ(QueryRegistryValue(key, Wide("MIXED").c_str(), &type, nullptr, &size), 0);
  EXPECT_EQ(type, kRegistryTypeNone);
  EXPECT_EQ(size, 4u);

  size = sizeof data;
  EXPECT_EQ(QueryRegistryValue(key, Wide("Missing").c_str(), &type, data, &size),
            kRegistryNotFound);

  // A key opened for reading cannot be written.
  EXPECT_EQ(SetRegistryValue(key, Wide("x").c_str(), kRegistryTypeNone, &dword, 4),
            kRegistryAccessDenied);
  EXPECT_EQ(CloseRegistryKey(key), kRegistrySuccess);
}

TEST_F(Registry, OpenKeysServeAsRootsForTheirSubKeys) {
  HKEY parent = nullptr;
  ASSERT_EQ(CreateRegistryKey(scratch.Root(), scratch.Key(), &parent), kRegistrySuccess);
  HKEY child = nullptr;
  ASSERT_EQ(CreateRegistryKey(parent, Wide("Child").c_str(), &child), kRegistrySuccess);
  const uint32_t value = 5;
  EXPECT_EQ(SetRegistryValue(child, Wide("v").c_str(), kRegistryTypeNone, &value, 4), 0);
  CloseRegistryKey(child);
  CloseRegistryKey(parent);

  HKEY direct = nullptr;
  // Reaches the child by its full path and in another case, proving that it was made below the
  // scratch key.
  ASSERT_EQ(OpenRegistryKey(scratch.Root(), Below("\\child").c_str(), &direct), kRegistrySuccess);
  uint32_t read = 0;
  uint32_t size = 4;
  EXPECT_EQ(QueryRegistryValue(direct, Wide("V").c_str(), nullptr, &read, &size), 0);
  EXPECT_EQ(read, 5u);
  CloseRegistryKey(direct);
}

TEST_F(Registry, BadPathsAndHandlesAreRefused) {
  HKEY key = nullptr;
  // A path may not start with a backslash, even though one separates components further on.
  EXPECT_NE(CreateRegistryKey(scratch.Root(), Wide("\\leading").c_str(), &key), kRegistrySuccess);
  EXPECT_EQ(CloseRegistryKey(reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x1230))),
            kRegistryInvalidHandle);
}

}  // namespace
