/*
 * Makes a tone with the four-lane AVX fill when the build has one and the processor runs it, else
 * with the two-lane SSE2 fill instantiated here; each call makes that choice again.
 */
#include "response/ToneSine.h"

#include "effects/kernels/Processor.h"
#include "response/ToneSineLanes.h"

namespace {

// Two doubles: one SSE2 register.
typedef double Doubles2 __attribute__((vector_size(16)));
typedef float Floats2 __attribute__((vector_size(8)));

const ToneSineFills kSse2Fills{tone_sine::FillTone<Doubles2, Floats2, 2>};

const ToneSineFills& Selected() {
  const ToneSineFills* avx = ToneSineAvx();
  return avx != nullptr && ProcessorRunsAvx() ? *avx : kSse2Fills;
}

}  // namespace

void FillToneSine(float* samples, int32_t count, double frequency, double sampleRate) {
  Selected().fill(samples, count, frequency, sampleRate);
}
