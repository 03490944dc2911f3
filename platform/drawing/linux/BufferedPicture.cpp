#include "platform/drawing/BufferedPicture.h"

#include <cmath>

#include "CairoSurface.h"
#include "platform/drawing/CairoRasterImage.h"

// The recording is the off-screen raster itself, drawn at 1:1.
struct CBufferedPicture::Picture {
  explicit Picture(cairo_surface_t* raster) : surface(raster) {}
  ~Picture() { cairo_surface_destroy(surface); }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  cairo_surface_t* surface;
};

CBufferedPicture::CBufferedPicture() = default;

CBufferedPicture::~CBufferedPicture() = default;

void CBufferedPicture::Show(PlatformDrawContext target, int width, int height, int left, int top,
                            const DrawFunction& draw) {
  picture_.reset();
  // A target that stands for more pixels than it is drawn in (a window on a finer screen) gets
  // a picture of as many: the drawing is scaled, not the pixels.
  double scaleX = 1.0;
  double scaleY = 1.0;
  cairo_surface_get_device_scale(target->storage_->surface, &scaleX, &scaleY);
  picture_.reset(new Picture(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(std::ceil(width * scaleX)),
                                 static_cast<int>(std::ceil(height * scaleY)))));
  cairo_surface_set_device_scale(picture_->surface, scaleX, scaleY);
  {
    CCairoSurface surface(picture_->surface);
    // What the drawing leaves out stays white, as on a freshly erased window.
    cairo_t* cr = cairo_create(picture_->surface);
    cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    draw(surface);
  }
  cairo_surface_flush(picture_->surface);

  // The one copy onto the target.
  cairo_t* cr = cairo_create(target->storage_->surface);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_rectangle(cr, left, top, width, height);
  cairo_clip(cr);
  cairo_set_source_surface(cr, picture_->surface, left, top);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_mark_dirty(target->storage_->surface);
}
