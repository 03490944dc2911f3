// One notch of a run: where it sits and how wide it is, in the whole hertz the settings record
// holds.
#pragma once

#include <cstdint>

namespace cli {

struct Notch {
  int32_t center;  // Hz
  int32_t width;   // Hz
};

// The most harmonics of a hum that get notches when no count is given (--hum without
// --harmonics), and so the most a hum is looked for in.
constexpr int kDefaultHumHarmonics = 40;

}  // namespace cli
