// The response chart of given settings without a window: the measured levels, and the chart
// as the settings window draws it, saved as a PNG file. For hosts that draw the chart to a
// file; each call measures on a private chain of its own.
#pragma once

#include <string>
#include <vector>

#include "bandreject/records.h"
#include "ui/GraphData.h"

struct ResponseLevel {
  double frequency;  // Hz
  double level;      // dB, the gain included
};

// The 101 measured points, in increasing frequency.
std::vector<ResponseLevel> MeasureResponseLevels(const PluginSettings& settings);
// The levels of points measured elsewhere (a graph's response series).
std::vector<ResponseLevel> ResponseLevels(const CGraphContainer& graph);

// Measures the response and writes the chart of width x height pixels to pngPath (UTF-8).
// False, with a message in error, for a size outside 1 to 32767 or a file that cannot be
// written.
bool RenderResponseChart(const PluginSettings& settings, int width, int height,
                         const std::string& pngPath, std::string& error);
// The same for points measured elsewhere.
bool RenderResponseChart(const CGraphContainer& graph, int width, int height,
                         const std::string& pngPath, std::string& error);

// The same chart of levels found otherwise (a response computed from the coefficients), in
// increasing frequency; levels below -100 dB are drawn at -100 dB, as the measurement's are.
bool RenderLevelsChart(const std::vector<ResponseLevel>& levels, int width, int height,
                       const std::string& pngPath, std::string& error);
