// An image in memory that a picture can be shown on (see CBufferedPicture) and that can be
// saved as a PNG file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/drawing/BufferedPicture.h"

class CRasterImage {
 public:
  // A white image; width and height at least 1.
  CRasterImage(int width, int height);
  ~CRasterImage();
  CRasterImage(const CRasterImage&) = delete;
  CRasterImage& operator=(const CRasterImage&) = delete;

  int Width() const;
  int Height() const;
  // The colour at (x, y) as 0xRRGGBB; (x, y) must lie inside the image.
  uint32_t Pixel(int x, int y) const;
  // The target to show pictures on.
  PlatformDrawContext Context();

  // Writes the image as a PNG file (path in UTF-8); false with a message in error on failure.
  bool WritePng(const std::string& path, std::string& error) const;

  // The platform's own image under it, for the window layer that shows it.
  struct Storage;
  Storage& Native() { return *storage_; }

 private:
  // Pictures are copied straight into the storage.
  friend class CBufferedPicture;
  std::unique_ptr<Storage> storage_;
};
