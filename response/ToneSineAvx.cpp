// The tones four samples at a time; this file alone is compiled for AVX (without FMA).
#include "response/ToneSine.h"
#include "response/ToneSineLanes.h"

namespace {
typedef double Doubles4 __attribute__((vector_size(32)));
typedef float Floats4 __attribute__((vector_size(16)));

const ToneSineFills kAvxFills{tone_sine::FillTone<Doubles4, Floats4, 4>};
}  // namespace

const ToneSineFills* ToneSineAvx() { return &kAvxFills; }
