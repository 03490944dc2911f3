// The LV2 face of the effect: two plug-ins (mono, stereo) over CHostedEffect. Their ports and
// properties are described to hosts by bandreject.ttl in the bundle.
#include <lv2/core/lv2.h>

#include <new>

#include "formats/common/HostedEffect.h"

namespace {

template <uint32_t Channels>
LV2_Handle Instantiate(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const*) {
  // The host's rate may be fractional and is rounded: 47999.6 becomes 48000, while NaN or a rate
  // below 1 gives 0 and so no instance.
  const uint32_t sampleRate = CHostedEffect::SampleRateFromHost(rate);
  if (sampleRate == 0) return nullptr;
  return new (std::nothrow) CHostedEffect(Channels, sampleRate);
}

void ConnectPort(LV2_Handle instance, uint32_t port, void* data) {
  static_cast<CHostedEffect*>(instance)->Connect(port, static_cast<float*>(data));
}

void Activate(LV2_Handle instance) { static_cast<CHostedEffect*>(instance)->Activate(); }

void Run(LV2_Handle instance, uint32_t frames) {
  static_cast<CHostedEffect*>(instance)->Run(frames);
}

void Cleanup(LV2_Handle instance) { delete static_cast<CHostedEffect*>(instance); }

// Null for every URI tells the host that no extension interface is offered.
const void* ExtensionData(const char*) { return nullptr; }

// Hosts find a plug-in by its URI, so these must equal the ones in the bundle's data. The null
// after Run is the optional deactivate.
const LV2_Descriptor kDescriptors[] = {
    {"urn:bandreject:lv2:mono", Instantiate<1>, ConnectPort, Activate, Run, nullptr, Cleanup,
     ExtensionData},
    {"urn:bandreject:lv2:stereo", Instantiate<2>, ConnectPort, Activate, Run, nullptr, Cleanup,
     ExtensionData},
};

}  // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
  // Index 0 is mono, 1 stereo; null from 2 on ends the host's enumeration.
  return index < sizeof kDescriptors / sizeof kDescriptors[0] ? &kDescriptors[index] : nullptr;
}
