// The sine tones of the response measurement.
#pragma once

#include <cstdint>

// samples[i] = sin(((i * frequency) * 2pi) / sampleRate) rounded to float, for i from 0 while
// below count; the angle in double exactly so. The sine comes from a vector polynomial: a
// sample may differ from the rounding of the exact sine in the last bit, rarely.
// Runs on the calling thread; allocates nothing.
void FillToneSine(float* samples, int32_t count, double frequency, double sampleRate);

// --- Shared by the sources of the vector widths ---
struct ToneSineFills {
  void (*fill)(float* samples, int32_t count, double frequency, double sampleRate);
};
// Null in builds without the AVX version (the 32-bit one).
const ToneSineFills* ToneSineAvx();
