// Settling the filter's history in silence, so that it never decays into subnormals.
#pragma once

#include <cmath>
#include <cstdint>

// Kernels settle the history after every this many samples from the start of a call, and
// at its end, all at the same points.
constexpr uint32_t kHistoryFlushInterval = 64;
// Below this the output history is the decaying (or limit-cycling) tail of a silenced signal.
constexpr double kSettledHistoryLimit = 0x1p-900;

// In silence the output history never reaches zero: it decays into a limit cycle of subnormal
// doubles, on which every multiplication is slow. When the input history is zero and both
// outputs are below 2^-900, the output history is set to zero. That changes no output value
// (a zero's sign may change). While the silence lasts, the dropped tail's outputs stay far
// below the smallest float and round to zero. Once a sample arrives, the tail's products are
// subtracted from values the settled filter computes exactly (its own products with the
// zeroed history are zeros): each such value is either zero, and the tail carries on as
// before, still far below any float, or a double far above the tail (the first is x0·a0, at
// least 2^-152 for any nonzero float), whose rounding the tail cannot move.
inline void SettleHistory(double x1, double x2, double& y1, double& y2) {
  if (x1 == 0.0 && x2 == 0.0 && std::fabs(y1) < kSettledHistoryLimit &&
      std::fabs(y2) < kSettledHistoryLimit) {
    y1 = 0.0;
    y2 = 0.0;
  }
}
