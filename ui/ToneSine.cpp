#include "ui/ToneSine.h"

#include "ui/ToneSineLanes.h"

namespace {

// Two doubles: one SSE2 register.
typedef double Doubles2 __attribute__((vector_size(16)));
typedef float Floats2 __attribute__((vector_size(8)));

ToneSineFill Selected() {
  __builtin_cpu_init();
  const ToneSineFill avx = ToneSineAvx();
  if (avx != nullptr && __builtin_cpu_supports("avx")) return avx;
  return tone_sine::FillTone<Doubles2, Floats2, 2>;
}

}  // namespace

void FillToneSine(float* samples, int32_t count, double frequency, double sampleRate) {
  static const ToneSineFill fill = Selected();
  fill(samples, count, frequency, sampleRate);
}
