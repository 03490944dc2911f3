// The periodic Hann window of length samples at sample i, which the spectra of the analysis and
// of the mains track weigh their frames by: frames half overlapping add up to a constant, and its
// sum over the frame is length / 2.
#pragma once

#include <cmath>

#include "effects/Pi.h"

inline double Hann(double i, double length) { return 0.5 - 0.5 * std::cos(2.0 * kPi * i / length); }
