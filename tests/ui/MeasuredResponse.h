// The settings window's measurement of given settings, on a private chain of the test's own,
// as levels or as the chart in a PNG file.
#pragma once

#include <string>
#include <vector>

#include "effects/EffectChain.h"
#include "response/ResponseMeasurement.h"
#include "ui/ResponseChart.h"

inline std::vector<ResponseLevel> MeasuredLevels(const PluginSettings& settings) {
  CPrivateChain chain;
  CGraphContainer graph;
  MeasureResponse(settings, chain.Chain(), graph);
  return ResponseLevels(graph);
}

inline bool RenderMeasuredChart(const PluginSettings& settings, int width, int height,
                                const std::string& pngPath, std::string& error) {
  CPrivateChain chain;
  CGraphContainer graph;
  MeasureResponse(settings, chain.Chain(), graph);
  return RenderResponseChart(graph, width, height, pngPath, error);
}
