// bandreject process --cancel, end to end: the hum subtracted from the channels that hold it,
// every other sample written as it was read.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/host/CliHarness.h"

namespace clitest {
namespace {

constexpr int kRate = 48000;
constexpr int64_t kFrames = 6 * kRate;
constexpr double kPi = 3.141592653589793;

// A tone gliding above the hum's harmonics, with its third harmonic.
std::vector<float> Music(uint32_t seed) {
  std::vector<float> music(static_cast<std::size_t>(kFrames));
  double phase = 0.0;
  for (int64_t i = 0; i < kFrames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double pitch = 400.0 + 80.0 * std::sin(2.0 * kPi * 0.4 * t + seed);
    music[static_cast<std::size_t>(i)] =
        static_cast<float>(0.2 * std::sin(phase) + 0.05 * std::sin(3.0 * phase));
    phase += 2.0 * kPi * pitch / kRate;
  }
  return music;
}

// Mains hum at 50 Hz: five harmonics, the odd ones louder.
std::vector<float> Hum() {
  std::vector<float> hum(static_cast<std::size_t>(kFrames));
  for (int64_t i = 0; i < kFrames; ++i) {
    double sum = 0.0;
    for (int k = 1; k <= 5; ++k) {
      sum += (k % 2 ? 0.02 : 0.008) * std::sin(2.0 * kPi * 50.0 * k * i / kRate + k);
    }
    hum[static_cast<std::size_t>(i)] = static_cast<float>(sum);
  }
  return hum;
}

std::vector<float> Plus(std::vector<float> a, const std::vector<float>& b) {
  for (std::size_t i = 0; i < a.size(); ++i) a[i] += b[i];
  return a;
}

// How far below the hum the output's error against the clean channel lies, from 0.5 s on.
double DownDb(const std::vector<float>& out, const std::vector<float>& clean,
              const std::vector<float>& hum) {
  double error = 0.0;
  double power = 0.0;
  for (std::size_t i = kRate / 2; i < out.size(); ++i) {
    error += std::pow(double{out[i]} - clean[i], 2.0);
    power += double{hum[i]} * hum[i];
  }
  return 10.0 * std::log10(power / error);
}

struct CancelCase {
  std::string name;
  std::vector<std::string> options;  // beside --cancel
  std::vector<bool> hummed;          // per channel: the input holds the hum
  std::vector<bool> cancelled;       // per channel: the hum is to go
  std::string said;                  // in the line on standard error
  bool compared = true;              // the channels checked as the two above say
};

TEST(ProcessCancel, SubtractsTheHumWhereItIsAndLeavesTheRestAsItWas) {
  const std::vector<CancelCase> cases = {
      {"hum in both channels", {"--hum", "50"}, {true, true}, {true, true}, "hum at "},
      {"hum in the second channel only",
       {"--hum", "50"},
       {false, true},
       {false, true},
       "channel 2 6.0 s"},
      {"hum in both, cancelled in the second",
       {"--hum", "50@2"},
       {true, true},
       {false, true},
       "channel 2"},
      {"no hum",
       {"--hum", "60"},
       {false, false},
       {false, false},
       "no hum found; written unchanged"},
      {"the hum --auto finds",
       {"--auto"},
       {true, true},
       {true, true},
       "hum at 50.00 Hz subtracted, 5 harmonics up to 5: channel 1"},
      {"the fundamental alone",
       {"--hum", "50", "--harmonics", "1"},
       {true, true},
       {true, true},
       " Hz subtracted, 1 harmonic up to 1: channel 1",
       false},
      {"nothing for --auto to find",
       {"--auto"},
       {false, false},
       {false, false},
       "no interference found; written unchanged"},
  };
  const std::vector<float> hum = Hum();
  for (const CancelCase& c : cases) {
    SCOPED_TRACE(c.name);
    CScratchFolder folder;
    SoundData input{SF_FORMAT_WAV | SF_FORMAT_FLOAT, kRate, {}};
    Channels clean;
    for (std::size_t ch = 0; ch < 2; ++ch) {
      clean.push_back(Music(static_cast<uint32_t>(ch)));
      input.channels.push_back(c.hummed[ch] ? Plus(clean.back(), hum) : clean.back());
    }
    WriteSound(folder.Path("in.wav"), input);
    std::vector<std::string> args = {"process", "--cancel"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {folder.Path("in.wav"), folder.Path("out.wav")});
    const RunResult run = RunBandreject(args, folder);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    const SoundData output = ReadSound(folder.Path("out.wav"));
    ASSERT_EQ(output.channels.size(), 2u);
    if (!c.compared) continue;
    for (std::size_t ch = 0; ch < 2; ++ch) {
      SCOPED_TRACE("channel " + std::to_string(ch + 1));
      if (c.cancelled[ch]) {
        EXPECT_GE(DownDb(output.channels[ch], clean[ch], hum), 25.0);
      } else {
        EXPECT_TRUE(output.channels[ch] == input.channels[ch]);
      }
    }
  }
}

// A header's sample rate of two billion would make a second of the canceller's windows more than
// memory holds: that is said, not the library's exception.
TEST(ProcessCancel, ARateBeyondMemoryIsSaidSo) {
  CScratchFolder folder;
  const uint32_t rate = 2000000000;
  const uint32_t bytes = 2000;
  std::string wav = "RIFF";
  const auto put = [&wav](uint32_t value, int size) {
    for (int b = 0; b < size; ++b) wav += static_cast<char>(value >> (8 * b) & 0xFF);
  };
  put(36 + bytes, 4);
  wav += "WAVEfmt ";
  put(16, 4);
  put(1, 2);  // PCM
  put(1, 2);  // mono
  put(rate, 4);
  put(rate * 2u, 4);  // bytes per second, as a 32-bit field holds it
  put(2, 2);
  put(16, 2);
  wav += "data";
  put(bytes, 4);
  wav += std::string(bytes, '\x10');
  WriteText(folder.Path("in.wav"), wav);
  const RunResult run = RunBandreject(
      {"process", "-q", "--hum", "50", "--cancel", folder.Path("in.wav"), folder.Path("out.wav")},
      folder);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "bandreject: " + folder.Path("in.wav") + ": not enough memory for the filter\n");
}

}  // namespace
}  // namespace clitest
