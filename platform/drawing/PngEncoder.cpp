/*
 * Turns an array of RGB pixels into the bytes of a PNG file and saves them. EncodePng lays the
 * pixels out as rows, each behind a filter byte, compresses them with zlib as one block and wraps
 * the result in chunks after the signature. WritePngFile encodes before it opens the file, so an
 * encoding that throws leaves an existing file as it was.
 */
#include "platform/drawing/PngEncoder.h"

#include <zlib.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>

namespace {

void PutBigEndian(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// The length counts the data alone, while the checksum covers type and data. typeAt is an index,
// not a pointer, because the inserts may move the buffer.
void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  PutBigEndian(out, static_cast<uint32_t>(data.size()));
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutBigEndian(out, static_cast<uint32_t>(
                        crc32(0, out.data() + typeAt, static_cast<uInt>(4 + data.size()))));
}

std::vector<uint8_t> Deflated(const std::vector<uint8_t>& raw) {
  // compressBound gives the worst case, so the buffer cannot be too small; compress2 then sets
  // size to the bytes really used.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> out(size);
  if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()),
                Z_BEST_COMPRESSION) != Z_OK) {
    throw std::bad_alloc();
  }
  out.resize(size);
  return out;
}

}  // namespace

std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint32_t>& pixels) {
  const std::size_t w = static_cast<std::size_t>(width);
  const std::size_t h = static_cast<std::size_t>(height);
  // Each row: filter type 0 (none), then red, green, blue per pixel.
  std::vector<uint8_t> raw;
  // A 2 x 2 image takes 2 * (1 + 3 * 2) = 14 bytes.
  raw.reserve(h * (1 + 3 * w));
  for (std::size_t y = 0; y < h; ++y) {
    raw.push_back(0);
    for (std::size_t x = 0; x < w; ++x) {
      // pixels must hold at least width * height values; the top byte of each is ignored.
      const uint32_t rgb = pixels[y * w + x];
      raw.push_back(static_cast<uint8_t>(rgb >> 16));
      raw.push_back(static_cast<uint8_t>(rgb >> 8));
      raw.push_back(static_cast<uint8_t>(rgb));
    }
  }

  std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  PutBigEndian(header, static_cast<uint32_t>(width));
  PutBigEndian(header, static_cast<uint32_t>(height));
  // 8 bits per sample, colour type 2 (RGB), deflate, adaptive filtering, no interlace.
  header.insert(header.end(), {8, 2, 0, 0, 0});
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", Deflated(raw));
  PutChunk(png, "IEND", {});
  return png;
}

bool WritePngFile(const std::string& path, int width, int height,
                  const std::vector<uint32_t>& pixels, std::string& error) {
  const std::vector<uint8_t> png = EncodePng(width, height, pixels);
  // On Windows the stream opens the path's wide form, so any name opens.
  std::ofstream file(std::filesystem::u8path(path), std::ios::binary);
  if (!file) {
    error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  file.close();
  // Buffered bytes may be written out only in close, so a full disk can show up as late as this
  // second test.
  if (!file) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}
