#include "RasterImage.h"

#include <cstdio>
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
  const std::vector<uint8_t> png = EncodePng(storage->width, storage->height, pixels);

  const int size = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
  std::wstring widePath(static_cast<std::size_t>(size > 0 ? size : 1), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, &widePath[0], size);
  std::FILE* file = _wfopen(widePath.c_str(), L"wb");
  if (file == nullptr) {
    error = "cannot create " + path;
    return false;
  }
  const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}
