#include "platform/drawing/BufferedPicture.h"

#include <windows.h>

#include "GdiSurface.h"

// The recorded picture: an enhanced metafile.
struct CBufferedPicture::Picture {
  explicit Picture(HENHMETAFILE recorded) : handle(recorded) {}
  ~Picture() { DeleteEnhMetaFile(handle); }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  HENHMETAFILE handle;
};

CBufferedPicture::CBufferedPicture() = default;

CBufferedPicture::~CBufferedPicture() = default;

void CBufferedPicture::Show(PlatformDrawContext target, int width, int height, int left, int top,
                            const DrawFunction& draw) {
  picture_.reset();
  // No file, no frame (the system takes it from what is drawn), no description.
  HDC recording = CreateEnhMetaFileW(target, nullptr, nullptr, nullptr);
  HDC memory = CreateCompatibleDC(target);
  HBITMAP bitmap = CreateCompatibleBitmap(target, width, height);
  HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
  // A new bitmap is black. What the drawing leaves out (the background's rectangle stops short
  // of the last column and row) stays white, as on a freshly erased window.
  PatBlt(memory, 0, 0, width, height, WHITENESS);
  {
    CGdiSurface surface(recording);
    draw(surface);
  }
  picture_.reset(new Picture(CloseEnhMetaFile(recording)));

  // The picture goes back onto the pixels it was drawn on. Played onto the client rectangle
  // it would be stretched by the bounds of what was drawn (tick labels reach past the client
  // area), and the chart on screen would no longer match the geometry the mouse handlers
  // compute with. The bounds include their right and bottom pixels, and so does the frame
  // the system made from them: the rectangle to play into is the bounds as they are, where
  // one pixel more would stretch the picture by that pixel.
  ENHMETAHEADER header{};
  GetEnhMetaFileHeader(picture_->handle, sizeof header, &header);
  const RECT drawn{header.rclBounds.left, header.rclBounds.top, header.rclBounds.right,
                   header.rclBounds.bottom};
  PlayEnhMetaFile(memory, picture_->handle, &drawn);
  BitBlt(target, left, top, width, height, memory, 0, 0, SRCCOPY);

  SelectObject(memory, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(memory);
}
