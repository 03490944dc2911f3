/*
 * Holds an image in a DIB section, so that GDI draws on it through a memory context while this
 * code reads the same pixels through a pointer. GDI may queue drawing calls, so Pixel and WritePng
 * call GdiFlush before they read the bits.
 */
#include "RasterImage.h"

#include <new>
#include <vector>

#include "platform/drawing/PngEncoder.h"

CRasterImage::CRasterImage(int width, int height) : storage_(new Storage) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  storage_->dc = CreateCompatibleDC(nullptr);
  storage_->bitmap = CreateDIBSection(storage_->dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  // Either call may have failed. The destructor does not run when the constructor throws, so
  // whatever was made is released here.
  if (storage_->dc == nullptr || storage_->bitmap == nullptr) {
    if (storage_->bitmap != nullptr) DeleteObject(storage_->bitmap);
    if (storage_->dc != nullptr) DeleteDC(storage_->dc);
    throw std::bad_alloc();
  }
  storage_->bits = static_cast<uint32_t*>(bits);
  storage_->width = width;
  storage_->height = height;
  storage_->oldBitmap = SelectObject(storage_->dc, storage_->bitmap);
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  for (std::size_t i = 0; i < count; ++i) storage_->bits[i] = 0xFFFFFFu;
}

CRasterImage::~CRasterImage() {
  // The bitmap must be deselected before it can be deleted; bits is invalid from then on.
  SelectObject(storage_->dc, storage_->oldBitmap);
  DeleteObject(storage_->bitmap);
  DeleteDC(storage_->dc);
}

int CRasterImage::Width() const { return storage_->width; }

int CRasterImage::Height() const { return storage_->height; }

uint32_t CRasterImage::Pixel(int x, int y) const {
  GdiFlush();
  // Rows of 32-bit pixels need no padding, so the index is plain: at width 5, pixel (2, 3) is 3 *
  // 5 + 2 = 17.
  return storage_->bits[static_cast<std::size_t>(y) * static_cast<std::size_t>(storage_->width) +
                        static_cast<std::size_t>(x)] &
         0xFFFFFFu;
}

PlatformDrawContext CRasterImage::Context() { return storage_->dc; }

bool CRasterImage::WritePng(const std::string& path, std::string& error) const {
  GdiFlush();
  const std::size_t count =
      static_cast<std::size_t>(storage_->width) * static_cast<std::size_t>(storage_->height);
  std::vector<uint32_t> pixels(storage_->bits, storage_->bits + count);
  // The top byte carries no colour and may hold anything after GDI has drawn.
  for (uint32_t& pixel : pixels) pixel &= 0xFFFFFFu;
  return WritePngFile(path, storage_->width, storage_->height, pixels, error);
}
