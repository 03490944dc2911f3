// The storage of a CRasterImage on Linux: a Cairo image surface.
#pragma once

#include <cairo.h>

#include "platform/drawing/RasterImage.h"

struct CRasterImage::Storage {
  cairo_surface_t* surface = nullptr;  // RGB24, owned
};
