// compare_with_stream INPUT OUTPUT CENTER WIDTH DRY TOLERANCE
//
// Filters the WAV file INPUT through the library's stream path (ProcessStream, loaded as a host
// loads it) with the given settings, and compares the result with OUTPUT, a host's output for
// the same input: same channels and length, and no sample further from the stream path's than
// TOLERANCE (0: the same bits). Exits 0 when they agree; prints the largest difference.
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bandreject/bandreject.h"
#include "platform/DynamicLibrary.h"

namespace {

struct Audio {
  int channels = 0;
  int rate = 0;
  std::vector<std::vector<float>> samples;  // one array per channel
};

// Reads a whole file and splits its interleaved frames into one array per channel. On failure it
// prints the reason and returns false, leaving audio as it was.
bool Read(const char* path, Audio& audio) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path, SFM_READ, &info);
  if (file == nullptr) {
    std::fprintf(stderr, "cannot read %s: %s\n", path, sf_strerror(nullptr));
    return false;
  }
  std::vector<float> interleaved(static_cast<std::size_t>(info.frames * info.channels));
  const sf_count_t read = sf_readf_float(file, interleaved.data(), info.frames);
  sf_close(file);
  audio.channels = info.channels;
  audio.rate = info.samplerate;
  // Sized by the frames actually read, not by the header's count, so a short read shows up as a
  // length difference in main.
  audio.samples.assign(static_cast<std::size_t>(info.channels),
                       std::vector<float>(static_cast<std::size_t>(read)));
  for (sf_count_t n = 0; n < read; ++n) {
    for (int c = 0; c < info.channels; ++c) {
      // Frame n starts at n * channels: with 2 channels, frame 3 of channel 1 is element 3 * 2 + 1
      // = 7.
      audio.samples[c][n] = interleaved[static_cast<std::size_t>(n * info.channels + c)];
    }
  }
  return true;
}

// Reports the whole block as taken and copies nothing: the filtered samples are already in the
// caller's arrays.
int32_t BANDREJECT_CALL DeliverAll(void*, StreamBuffer* block) { return block->sampleCount; }

// Replaces audio's samples with the stream path's output. Returns false when the library can't be
// loaded.
bool ThroughStreamPath(Audio& audio, double dry, int32_t center, int32_t width) {
  std::string error;
  auto library = platform::CDynamicLibrary::Open(
      platform::ExecutableDirectory() + "/" + platform::PluginLibraryFileName(), error);
  if (!library) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  auto copySettings = reinterpret_cast<CopySettingsProc>(library->Symbol("CopySettings"));
  auto setCallBack = reinterpret_cast<SetStreamCallBackProc>(library->Symbol("SetStreamCallBack"));
  auto openStream = reinterpret_cast<OpenStreamProc>(library->Symbol("OpenStream"));
  auto processStream = reinterpret_cast<ProcessStreamProc>(library->Symbol("ProcessStream"));
  auto closeStream = reinterpret_cast<CloseStreamProc>(library->Symbol("CloseStream"));
  auto freeSettings = reinterpret_cast<FreeProc>(library->Symbol("Free"));

  // Fields not set here stay zero. The dry level goes into both dryOut and volume2.
  PluginSettings image{};
  image.dryOut = image.volume2 = dry;
  image.cutOffFreq = center;
  image.bandWidth = width;
  // CopySettings sets this pointer, and the later calls work on what it points to, not on image.
  // The callback is set before the stream opens, and the settings go back through the library's
  // own Free after the stream is closed.
  PluginSettings* settings = nullptr;
  copySettings(&settings, &image);
  setCallBack(DeliverAll, nullptr, settings);
  StreamFormat format{};
  format.nChannels = static_cast<uint16_t>(audio.channels);
  format.nSamplesPerSec = static_cast<uint32_t>(audio.rate);
  openStream(settings, &format);
  std::vector<float*> pointers;
  for (auto& channel : audio.samples) pointers.push_back(channel.data());
  // The whole file goes in as one buffer. The pointers lead straight into audio.samples, so that
  // is where the output lands; the first channel's length serves for all, as Read makes them
  // equal.
  StreamBuffer buffer{0,
                      pointers.data(),
                      pointers.data() + pointers.size(),
                      pointers.data() + pointers.size(),
                      static_cast<int32_t>(audio.samples.empty() ? 0 : audio.samples[0].size()),
                      0,
                      0};
  processStream(&buffer, settings);
  closeStream(settings);
  freeSettings(settings);
  return true;
}

}  // namespace

// Exit code 2 means that no comparison took place (bad usage, unreadable file, library not
// loaded), 1 that the outputs disagree.
int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: %s INPUT OUTPUT CENTER WIDTH DRY TOLERANCE\n", argv[0]);
    return 2;
  }
  // expected starts as the unfiltered INPUT and becomes the reference only once ThroughStreamPath
  // has run on it.
  Audio expected, actual;
  if (!Read(argv[1], expected) || !Read(argv[2], actual)) return 2;
  const double tolerance = std::atof(argv[6]);
  if (!ThroughStreamPath(expected, std::atof(argv[5]), std::atoi(argv[3]), std::atoi(argv[4]))) {
    return 2;
  }
  // The loops below index actual by expected's channel count and length, so both must match first.
  if (expected.channels != actual.channels || expected.rate != actual.rate ||
      expected.samples[0].size() != actual.samples[0].size()) {
    std::fprintf(stderr, "format differs: %d ch %d Hz %zu frames, host gave %d ch %d Hz %zu\n",
                 expected.channels, expected.rate, expected.samples[0].size(), actual.channels,
                 actual.rate, actual.samples[0].size());
    return 1;
  }
  double largest = 0.0;
  std::size_t differing = 0;
  for (int c = 0; c < expected.channels; ++c) {
    for (std::size_t n = 0; n < expected.samples[c].size(); ++n) {
      const float a = expected.samples[c][n], b = actual.samples[c][n];
      if (std::memcmp(&a, &b, sizeof a) != 0) ++differing;
      largest = std::fmax(largest, std::fabs(static_cast<double>(a) - b));
    }
  }
  std::printf("%zu of %zu samples differ, largest difference %g\n", differing,
              expected.samples[0].size() * static_cast<std::size_t>(expected.channels), largest);
  // A +0 against a -0 counts as differing but adds nothing to largest: it fails at tolerance 0 and
  // passes at 1e-6.
  return (tolerance == 0.0 ? differing == 0 : largest <= tolerance) ? 0 : 1;
}
