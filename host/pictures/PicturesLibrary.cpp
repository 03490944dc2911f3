// The drawing library's one export: its table of functions.
#include "host/cli/commands/EditWindow.h"
#include "host/pictures/Pictures.h"
#include "platform/drawing/BufferedPicture.h"
#include "platform/drawing/RasterImage.h"
#include "ui/ResponseChart.h"

namespace {

bool PaintedPng(int width, int height, const std::function<void(CDrawingSurface&)>& paint,
                const std::string& pngPath, std::string& error) {
  CRasterImage image(width, height);
  CBufferedPicture picture;
  picture.Show(image.Context(), width, height, 0, 0, paint);
  return image.WritePng(pngPath, error);
}

// Entries match the fields of PictureFunctions by position, so a field added or moved there needs
// the same change here, and host and library must be built with one layout.
const cli::PictureFunctions kFunctions = {RenderResponseChart, RenderLevelsChart, PaintedPng,
                                          cli::ShowEditWindow};

}  // namespace

// C linkage keeps the name unmangled, as the host's lookup by string needs.
extern "C" const cli::PictureFunctions* BandRejectCliPictures() { return &kFunctions; }
