// What the drawing commands draw with: the response chart, pictures saved as PNG files, and
// edit's window. It all lives in a library of its own beside the plug-in library, loaded on
// first use, so that process and the other commands map none of the window system, Cairo or
// the fonts.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "host/cli/options/CommandLine.h"
#include "platform/drawing/DrawingSurface.h"
#include "response/GraphData.h"
#include "response/ResponseMeasurement.h"

namespace cli {

struct PictureFunctions {
  // As RenderResponseChart and RenderLevelsChart.
  bool (*responseChart)(const CGraphContainer& graph, int width, int height,
                        const std::string& pngPath, std::string& error);
  bool (*levelsChart)(const std::vector<ResponseLevel>& levels, int width, int height,
                      const std::string& pngPath, std::string& error);
  // Paints a width x height picture through paint and saves it as a PNG file at pngPath.
  bool (*paintedPng)(int width, int height, const std::function<void(CDrawingSurface&)>& paint,
                     const std::string& pngPath, std::string& error);
  // bandreject edit, as ShowEditWindow.
  int (*runEdit)(const CCommandLine& line, const std::atomic<bool>& stop, int stopDescriptor);
};

// The drawing library's functions, loaded on the first call; throws CCommandError when the
// library cannot be loaded.
const PictureFunctions& Pictures();

}  // namespace cli
