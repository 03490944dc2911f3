// Encoding an RGB image as a PNG file's bytes.
#pragma once

#include <cstdint>
#include <vector>

// width x height pixels (both at least 1), row by row from the top, each 0xRRGGBB. The image
// data is stored, not compressed: charts are small and this keeps the encoder short.
std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint32_t>& pixels);
