// Reads back the PNG files the chart writes: RGB, 8 bits, filter 0, no interlace. Checks the
// signature, every chunk's CRC and the zlib stream on the way.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The pixels count as width times height only after ReadPng has returned true. At does no bounds
// check, so callers keep x below width and y below height; an x equal to width would land on the
// next row.
struct PngPicture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB, row by row
  uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

namespace png_reading {

// The bytes are widened to unsigned before the shift, since a byte of 0x80 or more shifted by 24
// would not fit an int. The bytes 00 00 00 E6 give 230.
inline uint32_t BigEndian(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Bit by bit, so as not to share the writer's table.
inline uint32_t Crc(const uint8_t* data, std::size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // The subtraction gives all ones when the low bit is set and zero otherwise, so the polynomial
    // is applied without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

}  // namespace png_reading

// False with a reason in error when the file is not such a PNG.
inline bool ReadPng(const std::string& path, PngPicture& picture, std::string& error) {
  using namespace png_reading;
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (file.size() < 8 || !std::equal(signature, signature + 8, file.begin())) {
    error = "no PNG signature";
    return false;
  }
  std::vector<uint8_t> zlib;
  bool ended = false;
  // Length, type and CRC take 4 bytes each, so even an empty chunk needs 12.
  for (std::size_t at = 8; at + 12 <= file.size() && !ended;) {
    const uint32_t size = BigEndian(&file[at]);
    // A chunk cut short leaves ended false, which is reported below as an incomplete file.
    if (at + 12 + size > file.size()) break;
    const std::string type(file.begin() + at + 4, file.begin() + at + 8);
    const uint8_t* data = &file[at + 8];
    // The CRC covers the type and the data but not the length.
    if (Crc(&file[at + 4], 4 + size) != BigEndian(data + size)) {
      error = "bad CRC in " + type;
      return false;
    }
    if (type == "IHDR") {
      picture.width = static_cast<int>(BigEndian(data));
      picture.height = static_cast<int>(BigEndian(data + 4));
      if (data[8] != 8 || data[9] != 2 || data[12] != 0) {
        error = "not 8-bit RGB without interlace";
        return false;
      }
    } else if (type == "IDAT") {
      // One zlib stream may be split over several IDAT chunks, so they are joined before
      // unpacking.
      zlib.insert(zlib.end(), data, data + size);
    } else if (type == "IEND") {
      ended = true;
    }
    at += 12 + size;
  }
  if (!ended || zlib.size() < 6 || picture.width < 1 || picture.height < 1) {
    error = "incomplete file";
    return false;
  }

  // Each row starts with its filter byte: 230 pixels take 691 bytes.
  const std::size_t stride = 1 + 3 * static_cast<std::size_t>(picture.width);
  // The spare byte lets a stream that is one byte too long unpack, so that the size check below
  // catches it.
  std::vector<uint8_t> raw(stride * static_cast<std::size_t>(picture.height) + 1);
  uLongf rawSize = static_cast<uLongf>(raw.size());
  // zlib checks the stream's own checksum.
  if (uncompress(raw.data(), &rawSize, zlib.data(), static_cast<uLong>(zlib.size())) != Z_OK) {
    error = "bad zlib stream";
    return false;
  }
  raw.resize(rawSize);
  if (raw.size() != stride * static_cast<std::size_t>(picture.height)) {
    error = "wrong amount of image data";
    return false;
  }
  picture.pixels.clear();
  for (int y = 0; y < picture.height; ++y) {
    const uint8_t* row = &raw[static_cast<std::size_t>(y) * stride];
    if (row[0] != 0) {
      error = "a row filter other than none";
      return false;
    }
    for (int x = 0; x < picture.width; ++x) {
      const uint8_t* p = row + 1 + 3 * x;
      picture.pixels.push_back((uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]);
    }
  }
  return true;
}
