// The built-in example: a voice-like sound with a steady 1 kHz whistle over it, the kind of
// fault the notch is for.
#pragma once

#include <cstdint>
#include <vector>

namespace cli {

constexpr int kExampleSampleRate = 44100;
constexpr double kExampleWhistleHz = 1000.0;

// Mono samples of the example, seconds long, peaks below full scale.
std::vector<float> MakeExampleSignal(double seconds);

}  // namespace cli
