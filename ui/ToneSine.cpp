/*
 * Fills a tone's samples with an AVX kernel where both the build and the processor have it,
 * otherwise with the SSE2 one.
 */
#include "ui/ToneSine.h"

#include "ui/ToneSineLanes.h"

namespace {

// Two doubles: one SSE2 register.
typedef double Doubles2 __attribute__((vector_size(16)));
typedef float Floats2 __attribute__((vector_size(8)));

const ToneSineFills kSse2Fills{tone_sine::FillTone<Doubles2, Floats2, 2>};

const ToneSineFills& Selected() {
  // Initialised on the first call only, so later tones skip the processor check.
  static const ToneSineFills& selected = []() -> const ToneSineFills& {
    __builtin_cpu_init();
    const ToneSineFills* avx = ToneSineAvx();
    if (avx != nullptr && __builtin_cpu_supports("avx")) return *avx;
    return kSse2Fills;
  }();
  return selected;
}

}  // namespace

void FillToneSine(float* samples, int32_t count, double frequency, double sampleRate) {
  Selected().fill(samples, count, frequency, sampleRate);
}
