// The point series that the response chart draws, and how a response's levels become its
// points: filled by a measurement or from levels computed otherwise, drawn by the settings
// window's chart and by the command line's pictures. A graph belongs to one thread at a time
// (the settings window's user-interface thread, for the window's).
#pragma once

#include <cstddef>
#include <stdexcept>
#include <vector>

// One point of a series. For the response series, x is log10(frequency in Hz) + 1 and y is the
// level in dB divided by 5; z is written as 0 and read by nothing.
struct DPoint {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

// A growable array of points. Reading by index is range-checked.
class CPointArray {
 public:
  // Removes every point and releases the storage.
  void RemoveAll() { std::vector<DPoint>().swap(points_); }
  void Add(const DPoint& point) { points_.push_back(point); }
  std::size_t GetCount() const { return points_.size(); }
  // Throws std::out_of_range for an index outside 0 to GetCount() - 1.
  const DPoint& GetAt(std::size_t index) const { return points_.at(index); }
  const DPoint& operator[](std::size_t index) const { return points_.at(index); }

 private:
  std::vector<DPoint> points_;
};

// The three series of the chart. Only response is ever filled (by the response measurement);
// the chart draws it and never changes it.
class CGraphContainer {
 public:
  CGraphContainer() = default;
  CGraphContainer(const CGraphContainer&) = delete;
  CGraphContainer& operator=(const CGraphContainer&) = delete;
  virtual ~CGraphContainer() = default;

  CPointArray overlay;   // stays empty
  CPointArray response;  // the measured response, in increasing frequency
  CPointArray reserve;   // stays empty
};

// A point of the response as the chart takes it: x = log10(frequency) + 1, y = the level of
// magnitude (a tone's settled peak, or a gain) in dB / 5, held above -100 dB, z = 0.
DPoint ResponsePoint(double frequency, double magnitude);

struct ResponseLevel {
  double frequency;  // Hz
  double level;      // dB, the gain included
};

// The levels of a graph's response series, in their order.
std::vector<ResponseLevel> ResponseLevels(const CGraphContainer& graph);
