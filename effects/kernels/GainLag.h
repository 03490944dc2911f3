// The gain applied a few samples behind the filter, in the filter's own pass.
#pragma once

#include <cstddef>
#include <cstdint>

// A kernel that waits on its chain of dependent steps has idle units to spare for the gain,
// but a gain applied to the result it has just computed waits on that chain too, and then
// competes with it for those units at the very cycles the chain needs them (about 4 % on one
// or two channels). Kernels therefore store the filtered floats unscaled and apply the gain
// to the samples stored this many steps earlier, long since computed; at the end of a call
// they scale the samples still left.
constexpr uint32_t kGainLag = 8;

// The gain effect's arithmetic on one sample.
inline float Scaled(float sample, double gain) {
  return static_cast<float>(static_cast<double>(sample) * gain);
}
inline void ScaleSamples(float* samples, uint32_t from, uint32_t to, double gain) {
  for (uint32_t n = from; n < to; ++n) samples[n] = Scaled(samples[n], gain);
}
// How many of a kernel's lanes hold arrays of their own: a padded group repeats its last
// channel in the spare lanes (see RunBandRejectKernels), whose arrays a kernel that scales
// behind the filter must scale only once.
inline std::size_t DistinctChannels(float* const* channels, std::size_t lanes) {
  while (lanes > 1 && channels[lanes - 1] == channels[lanes - 2]) --lanes;
  return lanes;
}
