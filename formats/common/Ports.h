// The ports that the LV2 and LADSPA plug-ins share: three controls, then the audio inputs and
// outputs. Both formats number their ports in this order; the LV2 bundle's data is generated
// from this table at build time (formats/lv2/MakeTtl.cpp).
#pragma once

#include <cstdint>

#include "settings/Parameters.h"

namespace ports {

enum Control : uint32_t {
  kCenterFreq = parameters::kCenterFreq,
  kBandWidth = parameters::kBandWidth,
  kDryOut = parameters::kDryOut,
  kControlCount = parameters::kCount
};

struct ControlPort {
  const char* symbol;  // LV2's name for the port in data and presets
  const char* name;
  const char* unit;
  float minimum;
  float maximum;
  float defaultValue;
  bool logarithmic;
};

constexpr ControlPort Control(const parameters::Parameter& parameter, const char* symbol,
                              bool logarithmic, double defaultValue) {
  return {symbol,
          parameter.name,
          parameter.unit,
          static_cast<float>(parameter.minimum),
          static_cast<float>(parameter.maximum),
          static_cast<float>(defaultValue),
          logarithmic};
}

inline constexpr ControlPort kControls[kControlCount] = {
    Control(parameters::kCenter, "center", true, parameters::kCenter.defaultValue),
    Control(parameters::kWidth, "width", false, parameters::kWidth.defaultValue),
    // The record's default gain (1.0000153) lies above the range a host offers, 0 to 1: the
    // port starts at 1, the range's top.
    Control(parameters::kGain, "dry", false, parameters::kGain.maximum),
};

struct AudioPort {
  const char* symbol;
  const char* name;
};

// The audio ports of the mono and of the stereo plug-in, in port order: inputs, then outputs.
inline constexpr AudioPort kMonoAudio[] = {{"in", "Input"}, {"out", "Output"}};
inline constexpr AudioPort kStereoAudio[] = {
    {"in_l", "Input L"}, {"in_r", "Input R"}, {"out_l", "Output L"}, {"out_r", "Output R"}};

// Audio ports follow the controls: every input, then every output.
constexpr uint32_t AudioInput(uint32_t channel) { return kControlCount + channel; }
constexpr uint32_t AudioOutput(uint32_t channels, uint32_t channel) {
  return kControlCount + channels + channel;
}
constexpr uint32_t PortCount(uint32_t channels) { return kControlCount + 2 * channels; }

}  // namespace ports
