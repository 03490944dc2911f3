// The LADSPA face of the effect: two plug-ins (mono, stereo) over CHostedEffect, with the same
// ports, ranges and hints as the LV2 bundle.
#include <ladspa.h>

#include <new>

#include "formats/common/HostedEffect.h"

namespace {

// LADSPA names a default only by a few fixed values (0, 1, 100, 440) and by points of the
// range. These are the nearest to each control's own default: the middle of the logarithmic
// range (about 775 Hz) for 1000 Hz, 440 Hz for 400 Hz, and 1 exactly.
constexpr LADSPA_PortRangeHintDescriptor kDefaultHints[ports::kControlCount] = {
    LADSPA_HINT_DEFAULT_MIDDLE, LADSPA_HINT_DEFAULT_440, LADSPA_HINT_DEFAULT_1};

// The logarithmic bit also changes what the default bits mean: with it, a host takes
// LADSPA_HINT_DEFAULT_MIDDLE as the geometric middle of the bounds, without it as their arithmetic
// mean.
constexpr LADSPA_PortRangeHint ControlHint(uint32_t control) {
  const ports::ControlPort& declared = ports::kControls[control];
  return {LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE |
              (declared.logarithmic ? LADSPA_HINT_LOGARITHMIC : 0) | kDefaultHints[control],
          declared.minimum, declared.maximum};
}

constexpr LADSPA_PortDescriptor kControlIn = LADSPA_PORT_CONTROL | LADSPA_PORT_INPUT;
constexpr LADSPA_PortDescriptor kAudioIn = LADSPA_PORT_AUDIO | LADSPA_PORT_INPUT;
constexpr LADSPA_PortDescriptor kAudioOut = LADSPA_PORT_AUDIO | LADSPA_PORT_OUTPUT;
// With no bound bits set, hosts ignore the two zeros.
constexpr LADSPA_PortRangeHint kAudioHint = {0, 0.0f, 0.0f};

// The position in each table is the port number that CHostedEffect::Connect decodes: controls at 0
// to 2, then here the input at 3 and the output at 4.
const LADSPA_PortDescriptor kMonoPorts[] = {kControlIn, kControlIn, kControlIn, kAudioIn,
                                            kAudioOut};
const char* const kMonoNames[] = {ports::kControls[0].name, ports::kControls[1].name,
                                  ports::kControls[2].name, ports::kMonoAudio[0].name,
                                  ports::kMonoAudio[1].name};
// Both inputs (3, 4) come before both outputs (5, 6), not paired by channel.
const LADSPA_PortDescriptor kStereoPorts[] = {kControlIn, kControlIn, kControlIn, kAudioIn,
                                              kAudioIn,   kAudioOut,  kAudioOut};
const char* const kStereoNames[] = {ports::kControls[0].name,    ports::kControls[1].name,
                                    ports::kControls[2].name,    ports::kStereoAudio[0].name,
                                    ports::kStereoAudio[1].name, ports::kStereoAudio[2].name,
                                    ports::kStereoAudio[3].name};

const LADSPA_PortRangeHint kMonoHints[] = {ControlHint(0), ControlHint(1), ControlHint(2),
                                           kAudioHint, kAudioHint};
const LADSPA_PortRangeHint kStereoHints[] = {
    ControlHint(0), ControlHint(1), ControlHint(2), kAudioHint, kAudioHint, kAudioHint, kAudioHint};

// LADSPA passes no channel count to this callback, so each descriptor carries its own
// instantiation. A null handle tells the host that it failed, either for an unusable rate or for
// lack of memory.
template <uint32_t Channels>
LADSPA_Handle Instantiate(const LADSPA_Descriptor*, unsigned long rate) {
  const uint32_t sampleRate = CHostedEffect::SampleRateFromHost(static_cast<double>(rate));
  if (sampleRate == 0) return nullptr;
  return new (std::nothrow) CHostedEffect(Channels, sampleRate);
}

// Only the pointer is kept; control values are read through it at each Run, so the host can change
// them between blocks without connecting again.
void ConnectPort(LADSPA_Handle instance, unsigned long port, LADSPA_Data* data) {
  static_cast<CHostedEffect*>(instance)->Connect(static_cast<uint32_t>(port), data);
}

void Activate(LADSPA_Handle instance) { static_cast<CHostedEffect*>(instance)->Activate(); }

// An unconnected control port runs at its default, but one unconnected audio port makes the whole
// call return without writing output.
void Run(LADSPA_Handle instance, unsigned long frames) {
  static_cast<CHostedEffect*>(instance)->Run(frames);
}

void Cleanup(LADSPA_Handle instance) { delete static_cast<CHostedEffect*>(instance); }

// Three controls plus an input and an output per channel give 5 and 7 ports. The name and hint
// tables must have these lengths too, as the host indexes all three by port.
static_assert(sizeof kMonoPorts / sizeof kMonoPorts[0] == ports::PortCount(1));
static_assert(sizeof kStereoPorts / sizeof kStereoPorts[0] == ports::PortCount(2));

// The initializers are positional. The null after the hints is the implementation data; the three
// before Cleanup are run_adding, set_run_adding_gain and deactivate, which LADSPA lets a plug-in
// omit.
const LADSPA_Descriptor kDescriptors[] = {
    {6131, "bandreject_mono", LADSPA_PROPERTY_HARD_RT_CAPABLE, "Band Reject Filter (Mono)",
     "The bandreject project", "MIT", ports::PortCount(1), kMonoPorts, kMonoNames, kMonoHints,
     nullptr, Instantiate<1>, ConnectPort, Activate, Run, nullptr, nullptr, nullptr, Cleanup},
    {6132, "bandreject_stereo", LADSPA_PROPERTY_HARD_RT_CAPABLE, "Band Reject Filter (Stereo)",
     "The bandreject project", "MIT", ports::PortCount(2), kStereoPorts, kStereoNames, kStereoHints,
     nullptr, Instantiate<2>, ConnectPort, Activate, Run, nullptr, nullptr, nullptr, Cleanup},
};

}  // namespace

// Hosts count the index up from 0 until they get null: 0 is mono, 1 is stereo, 2 ends the list.
extern "C" __attribute__((visibility("default"))) const LADSPA_Descriptor* ladspa_descriptor(
    unsigned long index) {
  return index < sizeof kDescriptors / sizeof kDescriptors[0] ? &kDescriptors[index] : nullptr;
}
