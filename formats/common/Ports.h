// The ports that the LV2 and LADSPA plug-ins share: three controls, then the audio inputs and
// outputs. Both formats number their ports in this order; the LV2 data in formats/lv2 repeats
// the table, with the port symbols center, width and dry, for hosts that read no code.
#pragma once

#include <cstdint>

namespace ports {

enum Control : uint32_t { kCenterFreq = 0, kBandWidth = 1, kDryOut = 2, kControlCount = 3 };

struct ControlSpec {
  const char* name;
  float minimum;
  float maximum;
  float defaultValue;
  bool logarithmic;
  bool integer;  // the filter takes whole hertz
};

inline constexpr ControlSpec kControls[kControlCount] = {
    {"Center Freq", 30.0f, 20000.0f, 1000.0f, true, true},
    {"Band Width", 1.0f, 5000.0f, 400.0f, false, true},
    {"Dry Out", 0.0f, 1.0f, 1.0f, false, false},
};

// Audio ports follow the controls: every input, then every output.
constexpr uint32_t AudioInput(uint32_t channel) { return kControlCount + channel; }
constexpr uint32_t AudioOutput(uint32_t channels, uint32_t channel) {
  return kControlCount + channels + channel;
}
constexpr uint32_t PortCount(uint32_t channels) { return kControlCount + 2 * channels; }

}  // namespace ports
