/*
 * Converts a response's frequencies and magnitudes to chart coordinates, and back to Hz and dB.
 */
#include "response/GraphData.h"

#include <cmath>

namespace {

// Keeps the logarithm of silence finite: y = -20 (-100 dB) at the floor.
constexpr double kPeakFloor = 1e-5;

}  // namespace

DPoint ResponsePoint(double frequency, double magnitude) {
  // 1000 Hz at magnitude 1 gives x = 4 and y just above 0.
  return DPoint{std::log10(frequency) + 1.0, std::log10(magnitude + kPeakFloor) * 4.0, 0.0};
}

std::vector<ResponseLevel> ResponseLevels(const CGraphContainer& graph) {
  std::vector<ResponseLevel> levels;
  levels.reserve(graph.response.GetCount());
  for (std::size_t i = 0; i < graph.response.GetCount(); ++i) {
    const DPoint& point = graph.response[i];
    // The added floor is not subtracted, so silence reads -100 dB.
    levels.push_back(ResponseLevel{std::pow(10.0, point.x - 1.0), 5.0 * point.y});
  }
  return levels;
}
