/*
 * Holds an RGB image in a Cairo image surface, white at first, and reads it back pixel by pixel.
 * Context hands out the image itself as the target for drawing. Pixel flushes pending drawing
 * before it reads the memory, and WritePng gathers its data through Pixel.
 */
#include <cstring>
#include <new>
#include <vector>

#include "platform/drawing/CairoRasterImage.h"
#include "platform/drawing/PngEncoder.h"

CRasterImage::CRasterImage(int width, int height) : storage_(new Storage) {
  storage_->surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  // Cairo reports failure by status, not by a null pointer. The destructor does not run when the
  // constructor throws, so the surface is released here.
  if (cairo_surface_status(storage_->surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(storage_->surface);
    throw std::bad_alloc();
  }
  cairo_t* cr = cairo_create(storage_->surface);
  cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
  cairo_paint(cr);
  cairo_destroy(cr);
}

CRasterImage::~CRasterImage() { cairo_surface_destroy(storage_->surface); }

int CRasterImage::Width() const { return cairo_image_surface_get_width(storage_->surface); }

int CRasterImage::Height() const { return cairo_image_surface_get_height(storage_->surface); }

uint32_t CRasterImage::Pixel(int x, int y) const {
  cairo_surface_flush(storage_->surface);
  const unsigned char* row =
      cairo_image_surface_get_data(storage_->surface) +
      static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(storage_->surface);
  uint32_t value;
  // Rows lie stride bytes apart, which may be more than 4 * width. With a stride of 40, pixel (3,
  // 2) starts at byte 2 * 40 + 4 * 3 = 92.
  std::memcpy(&value, row + 4 * x, sizeof value);
  // The top byte of an RGB24 pixel is undefined.
  return value & 0xFFFFFFu;
}

PlatformDrawContext CRasterImage::Context() { return this; }

bool CRasterImage::WritePng(const std::string& path, std::string& error) const {
  const int width = Width();
  const int height = Height();
  std::vector<uint32_t> pixels;
  pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) pixels.push_back(Pixel(x, y));
  }
  return WritePngFile(path, width, height, pixels, error);
}
