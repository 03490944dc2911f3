// compare_audio OUTPUT REFERENCE TOLERANCE
//
// Compares OUTPUT, a host's output, with REFERENCE, the command-line host's output for the same
// input and settings: same channels, rate and length, and no sample further from the
// reference's than TOLERANCE (0: the same bits). Exits 0 when they agree; prints the largest
// difference.
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Audio {
  int channels = 0;
  int rate = 0;
  std::vector<std::vector<float>> samples;  // one array per channel
};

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
  audio.samples.assign(static_cast<std::size_t>(info.channels),
                       std::vector<float>(static_cast<std::size_t>(read)));
  for (sf_count_t n = 0; n < read; ++n) {
    for (int c = 0; c < info.channels; ++c) {
      audio.samples[c][n] = interleaved[static_cast<std::size_t>(n * info.channels + c)];
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s OUTPUT REFERENCE TOLERANCE\n", argv[0]);
    return 2;
  }
  Audio actual, expected;
  if (!Read(argv[1], actual) || !Read(argv[2], expected)) return 2;
  const double tolerance = std::atof(argv[3]);
  if (expected.channels != actual.channels || expected.rate != actual.rate ||
      expected.samples[0].size() != actual.samples[0].size()) {
    std::fprintf(stderr, "format differs: %d ch %d Hz %zu frames, reference %d ch %d Hz %zu\n",
                 actual.channels, actual.rate, actual.samples[0].size(), expected.channels,
                 expected.rate, expected.samples[0].size());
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
  return (tolerance == 0.0 ? differing == 0 : largest <= tolerance) ? 0 : 1;
}
