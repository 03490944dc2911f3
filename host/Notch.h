// One notch of a run: where it sits, how wide it is and which channels it filters. Centres and
// widths may hold fractions of a hertz; a notch in whole hertz is one the settings record holds,
// and so one the loaded library runs.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

namespace cli {

// The channels a notch filters: every channel of the file, or some of them. Numbered from 0
// here, from 1 where users see them (the options, the messages).
class CChannelSet {
 public:
  // Every channel.
  CChannelSet() = default;
  // The channels of mask: bit c for channel c.
  static CChannelSet Of(uint32_t mask) { return CChannelSet(mask); }

  bool IsEvery() const { return mask_ == kEvery; }
  // Every channel this set does not take in.
  CChannelSet Others() const { return CChannelSet(~mask_); }
  bool Has(int channel) const { return channel >= 0 && channel < 32 && (mask_ >> channel & 1u); }
  // Whether it takes in every channel of a file of channels channels.
  bool Covers(int channels) const {
    for (int c = 0; c < channels; ++c) {
      if (!Has(c)) return false;
    }
    return true;
  }
  // The highest channel it names (numbered from 0); -1 for every channel.
  int Highest() const {
    if (IsEvery()) return -1;
    int highest = -1;
    for (int c = 0; c < 32; ++c) {
      if (Has(c)) highest = c;
    }
    return highest;
  }
  // As the options write it, numbered from 1: "" for every channel, else "@1" or "@1,3".
  std::string Suffix() const {
    if (IsEvery()) return "";
    std::string text;
    for (int c = 0; c < 32; ++c) {
      if (Has(c)) text += (text.empty() ? "@" : ",") + std::to_string(c + 1);
    }
    return text;
  }

  bool operator==(const CChannelSet& other) const { return mask_ == other.mask_; }

 private:
  static constexpr uint32_t kEvery = ~0u;
  explicit CChannelSet(uint32_t mask) : mask_(mask) {}
  uint32_t mask_ = kEvery;
};

struct Notch {
  double center;  // Hz
  double width;   // Hz
  CChannelSet channels = {};

  // Whether the settings record can hold it, as whole hertz.
  bool WholeHertz() const { return std::floor(center) == center && std::floor(width) == width; }
};

// The widths of a hum's notches: harmonic k is base + k x perHarmonic Hz wide, so that each
// harmonic's notch can follow the mains frequency's wander, which is k times as far at the k-th.
struct HumWidth {
  double base;
  double perHarmonic = 0.0;

  double At(int k) const { return base + k * perHarmonic; }
};

// The most harmonics of a hum that get notches when no count is given (--hum without
// --harmonics), and so the most a hum is looked for in.
constexpr int kDefaultHumHarmonics = 40;

}  // namespace cli
