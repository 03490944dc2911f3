// Flicker-free painting: a picture is recorded, composed off screen and copied to its target
// in one operation.
#pragma once

#include <functional>
#include <memory>

#include "platform/drawing/DrawingSurface.h"

#if defined(_WIN32)
struct HDC__;
// A window's device context (HDC).
typedef HDC__* PlatformDrawContext;
#else
class CRasterImage;
// The pixels that stand for a window's contents.
typedef CRasterImage* PlatformDrawContext;
#endif

class CBufferedPicture {
 public:
  using DrawFunction = std::function<void(CDrawingSurface& surface)>;

  CBufferedPicture();
  // Deletes the last recorded picture.
  ~CBufferedPicture();
  CBufferedPicture(const CBufferedPicture&) = delete;
  CBufferedPicture& operator=(const CBufferedPicture&) = delete;

  // Deletes the last picture and records a new one of width x height pixels with draw. The
  // picture is played into an off-screen bitmap of that size, which is copied to target with
  // its top-left corner at (left, top), width x height pixels, in one plain copy. The new
  // picture is kept until the next Show or destruction.
  void Show(PlatformDrawContext target, int width, int height, int left, int top,
            const DrawFunction& draw);

 private:
  struct Picture;
  std::unique_ptr<Picture> picture_;
};
