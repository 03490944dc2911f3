// The point series that the response chart draws.
//
// All of it is used on the settings window's user-interface thread only.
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
  void RemoveAll() { std::vector<DPoint>().swap(points); }
  void Add(const DPoint& point) { points.push_back(point); }
  std::size_t GetCount() const { return points.size(); }
  // Throws std::out_of_range for an index outside 0 to GetCount() - 1.
  const DPoint& GetAt(std::size_t index) const { return points.at(index); }
  const DPoint& operator[](std::size_t index) const { return points.at(index); }

 private:
  std::vector<DPoint> points;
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
