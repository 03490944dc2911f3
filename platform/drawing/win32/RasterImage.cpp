#include "RasterImage.h"

#include <new>
#include <vector>

#include "platform/drawing/PngEncoder.h"

CRasterImage::CRasterImage(int width, int height) : storage(new Storage) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  storage->dc = CreateCompatibleDC(nullptr);
  storage->bitmap = CreateDIBSection(storage->dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (storage->dc == nullptr || storage->bitmap == nullptr) {
    if (storage->bitmap != nullptr) DeleteObject(storage->bitmap);
    if (storage->dc != nullptr) DeleteDC(storage->dc);
    throw std::bad_alloc();
  }
  storage->bits = static_cast<uint32_t*>(bits);
  storage->width = width;
  storage->height = height;
  storage->oldBitmap = SelectObject(storage->dc, storage->bitmap);
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  for (std::size_t i = 0; i < count; ++i) storage->bits[i] = 0xFFFFFFu;
}

CRasterImage::~CRasterImage() {
  SelectObject(storage->dc, storage->oldBitmap);
  DeleteObject(storage->bitmap);
  DeleteDC(storage->dc);
}

int CRasterImage::Width() const { return storage->width; }

int CRasterImage::Height() const { return storage->height; }

uint32_t CRasterImage::Pixel(int x, int y) const {
  GdiFlush();
  return storage->bits[static_cast<std::size_t>(y) * static_cast<std::size_t>(storage->width) +
                       static_cast<std::size_t>(x)] &
         0xFFFFFFu;
}

PlatformDrawContext CRasterImage::Context() { return storage->dc; }

bool CRasterImage::WritePng(const std::string& path, std::string& error) const {
  GdiFlush();
  const std::size_t count =
      static_cast<std::size_t>(storage->width) * static_cast<std::size_t>(storage->height);
  std::vector<uint32_t> pixels(storage->bits, storage->bits + count);
  for (uint32_t& pixel : pixels) pixel &= 0xFFFFFFu;
  return WritePngFile(path, storage->width, storage->height, pixels, error);
}
