/*
 * Writes a small image to a scratch directory and compares the file with what the encoder returns
 * in memory, then checks the message for a path that cannot be created.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/drawing/PngEncoder.h"
#include "tests/support/Scratch.h"

namespace {

// Six pixels, to match the width of 3 and height of 2 passed with them.
const std::vector<uint32_t> kPixels = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080};

std::string ReadBytes(const std::string& path) {
  // Binary mode keeps Windows from translating line ends, which would alter the bytes compared.
  std::ifstream file(std::filesystem::u8path(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(PngFile, AFileWithANameBeyondAsciiHoldsTheEncodersBytes) {
  CScratch scratch;
  // UTF-8 on both builds: Windows opens the wide name.
  const std::string path = scratch.Path("").u8string() +
                           "r\xC3\xA9ponse \xE2\x84\x96"
                           "1.png";
  std::string error;
  ASSERT_TRUE(WritePngFile(path, 3, 2, kPixels, error)) << error;
  const std::vector<uint8_t> expected = EncodePng(3, 2, kPixels);
  EXPECT_EQ(ReadBytes(path), std::string(expected.begin(), expected.end()));
}

TEST(PngFile, AFileThatCannotBeMadeSaysWhy) {
  CScratch scratch;
  const std::string path = scratch.Path("missing").u8string() + "/chart.png";
  std::string error;
  EXPECT_FALSE(WritePngFile(path, 3, 2, kPixels, error));
  // Only this prefix is fixed; the reason after it is worded by the system.
  const std::string start = "cannot create " + path + ": ";
  ASSERT_EQ(error.compare(0, start.size(), start), 0) << error;
  EXPECT_GT(error.size(), start.size()) << "the system's reason";
}

}  // namespace
