// Builds without the AVX tones (the 32-bit one: its compiler does not align the stack for
// 32-byte spills).
#include "response/ToneSine.h"

const ToneSineFills* ToneSineAvx() { return nullptr; }
