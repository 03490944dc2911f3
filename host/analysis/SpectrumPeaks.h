// Reading peaks in a power spectrum of Hann-windowed frames: levels in dB, the local floor, a
// peak's place between bins, and how far a peak spreads beyond the window's own lobe (which is
// how far the line wandered while the spectrum was averaged).
#pragma once

#include <cstddef>
#include <vector>

namespace cli {

double Db(double power);

// No line counts below this level of full scale, as Db reads a sine's bin: no interference worth
// a notch lies so low (a sine whose amplitude is the step of a 24-bit sample reads -138.5 dB),
// and the single-precision transform's own rounding stays below it (that of an offset of full
// scale, the worst, reaches -146 dB).
constexpr double kLeastLineDb = -140.0;

// The local floor at a bin: the median of the bins within this many hertz of it, which a tone or
// two among them does not move.
constexpr double kFloorHalfWidthHz = 10.0;
// In the quiet spectrum, bins this near a line belong to its lobe, not to its floor.
constexpr double kQuietLobeBins = 3.0;
// A steady line holds in the quiet moments nearly the level it has on average: a note comes and
// goes, and its quietest moments lie far below its mean.
constexpr double kSteadyLevelDb = 4.0;

// The median of values, which must not be empty, in dB; reorders them.
double MedianDb(std::vector<float>& values);

// The median power of bins within halfBins of bin k (at least 2 bins each side), in dB.
// window is scratch space.
double FloorDbAt(const std::vector<float>& bins, std::size_t k, std::size_t halfBins,
                 std::vector<float>& window);

// The highest bin of bins within [from, to).
std::size_t Highest(const std::vector<float>& bins, std::size_t from, std::size_t to);

struct Peak {
  double bin;      // interpolated
  double levelDb;  // interpolated
};

// A parabola through the peak bin and its neighbours, in dB: for the Hann window it finds a
// sine's frequency to a small part of a bin.
Peak Interpolate(const std::vector<float>& bins, std::size_t k);

struct Spread {
  double power = 0.0;       // of the line, its bins above floor added up, as a sine's A squared
  double centerBin = 0.0;   // the centroid of that power
  double wanderBins = 0.0;  // the rms of the line's frequency about it, the window's lobe removed
};

// The line whose peak lies near bin center, read over the bins within reach of it (more where
// it stands out further), floorPower taken off each.
Spread SpreadAround(const std::vector<float>& bins, double center, double floorPower);

}  // namespace cli
