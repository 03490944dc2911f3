// One step of the band-reject filter, for one channel:
//   y = (((x0·a0 + x1·a1) + x2·a2) − y1·b1) − y2·b2
// in double, in this order, without fused multiply-add (the build forbids contraction). Every
// loop and kernel computes these operations in this order, so that all give the same bits.
#pragma once

#include <cstddef>

#include "effects/HistorySettling.h"

struct BandRejectCoefficients {
  double a0, a1, a2, b1, b2;
};

// One channel's history: the last two inputs and outputs. In the history arrays of a run,
// channel c keeps x1 (y1) in element 4c and x2 (y2) in element 4c + 1.
struct BandRejectHistory {
  double x1, x2, y1, y2;

  static BandRejectHistory Load(const double* input, const double* output, std::size_t c) {
    return BandRejectHistory{input[4 * c], input[4 * c + 1], output[4 * c], output[4 * c + 1]};
  }
  void Store(double* input, double* output, std::size_t c) const {
    input[4 * c] = x1;
    input[4 * c + 1] = x2;
    output[4 * c] = y1;
    output[4 * c + 1] = y2;
  }

  double Step(const BandRejectCoefficients& k, double x0) {
    const double y = (((x0 * k.a0 + x1 * k.a1) + x2 * k.a2) - y1 * k.b1) - y2 * k.b2;
    x2 = x1;
    x1 = x0;
    y2 = y1;
    y1 = y;
    return y;
  }
  void Settle() { SettleHistory(x1, x2, y1, y2); }
};
