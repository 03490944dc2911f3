// The response chart without a window, for hosts that draw it to a file: the levels of
// measured points, and the chart as the settings window draws it, saved as a PNG file.
#pragma once

#include <string>
#include <vector>

#include "response/GraphData.h"

// Writes the chart of the graph's points, width x height pixels, to pngPath (UTF-8). False,
// with a message in error, for a size outside 1 to 32767 or a file that cannot be written.
bool RenderResponseChart(const CGraphContainer& graph, int width, int height,
                         const std::string& pngPath, std::string& error);

// The same chart of levels found otherwise (a response computed from the coefficients), in
// increasing frequency; levels below -100 dB are drawn at -100 dB, as the measurement's are.
bool RenderLevelsChart(const std::vector<ResponseLevel>& levels, int width, int height,
                       const std::string& pngPath, std::string& error);
