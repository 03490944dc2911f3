/*
 * Paints the chart into an in-memory image by calling the chart's own paint routine directly, so
 * no window is created, then saves it as PNG; levels given in dB are first made into a graph and
 * take the same path.
 */
#include "ui/ResponseChart.h"

#include <cmath>

#include "platform/drawing/RasterImage.h"
#include "ui/ChartWnd.h"

namespace {

constexpr int kLargestSide = 32767;

}  // namespace

bool RenderResponseChart(const CGraphContainer& graph, int width, int height,
                         const std::string& pngPath, std::string& error) {
  if (width < 1 || height < 1 || width > kLargestSide || height > kLargestSide) {
    error = "the chart's width and height must be 1 to 32767 pixels";
    return false;
  }
  CChartWnd chart;
  chart.AttachGraph(&graph);
  CRasterImage image(width, height);
  chart.OnEraseBkgnd(image.Context(), width, height);
  return image.WritePng(pngPath, error);
}

bool RenderLevelsChart(const std::vector<ResponseLevel>& levels, int width, int height,
                       const std::string& pngPath, std::string& error) {
  CGraphContainer graph;
  for (const ResponseLevel& point : levels) {
    // Undoes the decibels, as the point is built from a linear amplitude: -20 dB gives 10^-1 =
    // 0.1.
    graph.response.Add(ResponsePoint(point.frequency, std::pow(10.0, point.level / 20.0)));
  }
  return RenderResponseChart(graph, width, height, pngPath, error);
}
