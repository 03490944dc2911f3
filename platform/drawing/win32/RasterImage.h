// The storage of a CRasterImage on Windows: a top-down 32-bit DIB section selected into a
// memory device context, which is the context pictures are shown on.
#pragma once

#include <windows.h>

#include "platform/drawing/RasterImage.h"

struct CRasterImage::Storage {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ oldBitmap = nullptr;
  uint32_t* bits = nullptr;  // owned by bitmap; 0x00RRGGBB, row by row from the top
  int width = 0;
  int height = 0;
};
