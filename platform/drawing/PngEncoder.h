// Encoding an RGB image as a PNG file's bytes, and writing them to a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// width x height pixels (both at least 1), row by row from the top, each 0xRRGGBB. The image
// data is stored, not compressed: charts are small and this keeps the encoder short.
std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint32_t>& pixels);

// Writes the pixels, as EncodePng takes them, as a PNG file at path (UTF-8 on both builds);
// false with a message in error, with the system's reason when it cannot be created.
bool WritePngFile(const std::string& path, int width, int height,
                  const std::vector<uint32_t>& pixels, std::string& error);
