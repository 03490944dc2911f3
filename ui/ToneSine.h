// The sine tones of the response measurement.
#pragma once

#include <cstdint>

struct BandRejectChannel;

// samples[i] = sin(((i * frequency) * 2pi) / sampleRate) rounded to float, for i from 0 while
// below count; the angle in double exactly so. The sine comes from a vector polynomial: a
// sample may differ from the rounding of the exact sine in the last bit, rarely.
// Runs on the calling thread; allocates nothing.
void FillToneSine(float* samples, int32_t count, double frequency, double sampleRate);
// The same tone, while `filter` runs over the `count` samples of `filtered` in place, settling
// its history where one kernel call over them would; both as they would be done one after
// the other, in about the time of the filter alone.
void FillToneSineFiltering(float* samples, int32_t count, double frequency, double sampleRate,
                           float* filtered, BandRejectChannel& filter);

// --- Shared by the sources of the vector widths ---
struct ToneSineFills {
  void (*fill)(float* samples, int32_t start, int32_t count, double frequency, double sampleRate);
  void (*filtering)(float* samples, int32_t count, double frequency, double sampleRate,
                    float* filtered, BandRejectChannel& filter);
};
// Null in builds without the AVX version (the 32-bit one).
const ToneSineFills* ToneSineAvx();
