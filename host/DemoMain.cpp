// bandreject-demo: loads the plug-in library as a host does, filters two seconds of a 1 kHz
// tone over noise and reports how much of the tone the notch removed.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bandreject/bandreject.h"
#include "platform/DynamicLibrary.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr uint32_t kSampleRate = 44100;

// Amplitude of the component at frequency (Goertzel over the whole signal).
double ToneAmplitude(const std::vector<float>& signal, double frequency) {
  // The phase step per sample in radians: 1000 Hz at 44100 Hz gives about 0.1425.
  const double w = 2.0 * kPi * frequency / kSampleRate;
  double s1 = 0.0, s2 = 0.0;
  for (float x : signal) {
    // The recurrence needs just the last two states, so the signal is read once and no sine table
    // is kept.
    const double s0 = x + 2.0 * std::cos(w) * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  const double power = s1 * s1 + s2 * s2 - 2.0 * std::cos(w) * s1 * s2;
  // A sine of amplitude A over N samples gives a magnitude near A * N / 2, hence the factor 2 / N:
  // 0.5 over 88200 samples gives 22050, which scales back to 0.5. The signal must not be empty.
  return 2.0 * std::sqrt(power) / static_cast<double>(signal.size());
}

// Answers with the block's full sample count and leaves the samples alone, so main() can read the
// result from its own buffer.
int32_t BANDREJECT_CALL DeliverWholeBlock(void*, StreamBuffer* block) { return block->sampleCount; }

template <typename Proc>
Proc Find(const platform::CDynamicLibrary& library, const char* name) {
  // The cast checks nothing: Proc must match the export's real signature and calling convention.
  // main() tests the results for null before calling through them.
  return reinterpret_cast<Proc>(library.Symbol(name));
}

}  // namespace

int main() {
  const std::string path =
      platform::ExecutableDirectory() + "/" + platform::PluginLibraryFileName();
  std::string error;
  // The function pointers found below point into this library, so it has to stay loaded until the
  // last call through them.
  auto library = platform::CDynamicLibrary::Open(path, error);
  if (!library) {
    std::fprintf(stderr, "bandreject-demo: %s\n", error.c_str());
    return 1;
  }
  auto copySettings = Find<CopySettingsProc>(*library, "CopySettings");
  auto setCallback = Find<SetStreamCallBackProc>(*library, "SetStreamCallBack");
  auto openStream = Find<OpenStreamProc>(*library, "OpenStream");
  auto processStream = Find<ProcessStreamProc>(*library, "ProcessStream");
  auto closeStream = Find<CloseStreamProc>(*library, "CloseStream");
  auto freeSettings = Find<FreeProc>(*library, "Free");
  if (!copySettings || !setCallback || !openStream || !processStream || !closeStream ||
      !freeSettings) {
    std::fprintf(stderr, "bandreject-demo: %s lacks an export\n", path.c_str());
    return 1;
  }

  std::vector<float> signal(2 * kSampleRate);
  // A fixed seed gives the same noise on every run; the unsigned arithmetic below wraps modulo
  // 2^32 by definition.
  uint32_t noise = 1;
  for (std::size_t i = 0; i < signal.size(); ++i) {
    noise = noise * 1664525u + 1013904223u;
    // The shift leaves 24 bits, 0 to 16777215; dividing and subtracting 1 maps them to -1 up to
    // just below 1, so the hiss stays within 0.05 of zero.
    const double hiss = 0.05 * (static_cast<double>(noise >> 8) / 8388608.0 - 1.0);
    signal[i] = static_cast<float>(
        0.5 * std::sin(2.0 * kPi * 1000.0 * static_cast<double>(i) / kSampleRate) + hiss);
  }
  // Must be measured before processStream, which is handed this same vector's memory.
  const double before = ToneAmplitude(signal, 1000.0);

  PluginSettings image{};
  image.dryOut = image.volume2 = 1.0;
  image.cutOffFreq = 1000;
  image.bandWidth = 400;
  PluginSettings* settings = nullptr;
  // The later calls take the settings pointer filled here, not image, and it is given back through
  // freeSettings at the end.
  copySettings(&settings, &image);
  setCallback(DeliverWholeBlock, nullptr, settings);
  StreamFormat format{};
  format.nChannels = 1;
  format.nSamplesPerSec = kSampleRate;
  openStream(settings, &format);
  float* channels[1] = {signal.data()};
  // With one channel, channels + 1 is one past the sole entry, so nothing may be read through it.
  StreamBuffer buffer{0, channels, channels + 1, channels + 1, static_cast<int32_t>(signal.size()),
                      0, 0};
  const int32_t delivered = processStream(&buffer, settings);
  closeStream(settings);
  freeSettings(settings);

  // Leave out the filter's first tenth of a second, where it settles.
  const std::vector<float> settled(signal.begin() + kSampleRate / 10, signal.end());
  const double after = ToneAmplitude(settled, 1000.0);
  std::printf("filtered %d samples at %u Hz through a 1000 Hz notch, 400 Hz wide\n", delivered,
              kSampleRate);
  // The floor of 1e-12 keeps the division and logarithm finite if the tone vanishes. A drop from
  // 0.5 to 0.0005 prints as 60 dB.
  std::printf("1 kHz tone: %.4f before, %.7f after: %.1f dB removed\n", before, after,
              20.0 * std::log10(before / std::fmax(after, 1e-12)));
  return 0;
}
