// The LV2 and LADSPA plug-ins driven as their hosts drive them, against the stream path of the
// library (ProcessStream) and the effect core.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "effects/FractionalBandReject.h"
#include "effects/VolumeEffect.h"
#include "tests/effects/Signals.h"
#include "tests/formats/PluginFormats.h"
#include "tests/support/PluginApi.h"

namespace {

using Channels = std::vector<std::vector<float>>;

struct Controls {
  float center, width, dry;
};

int32_t BANDREJECT_CALL DeliverAll(void*, StreamBuffer* block) { return block->sampleCount; }

// The channels through ProcessStream of the library, opened with the given settings.
Channels ThroughStreamPath(Channels channels, uint32_t rate, double dry, int32_t center,
                           int32_t width) {
  const PluginApi& api = PluginApi::Get();
  SettingsPtr settings = MakeSettings(dry, center, width);
  api.SetStreamCallBack(DeliverAll, nullptr, settings.get());
  const StreamFormat format = MakeFormat(static_cast<uint16_t>(channels.size()), rate);
  api.OpenStream(settings.get(), &format);
  BufferOver buffer(channels);
  api.ProcessStream(&buffer.record, settings.get());
  api.CloseStream(settings.get());
  return channels;
}

Channels Signal(uint32_t channels, std::size_t frames) {
  Channels signal;
  for (uint32_t c = 0; c < channels; ++c) signal.push_back(Noise(frames, 100 + c));
  return signal;
}

Channels Tail(const Channels& channels, std::size_t from) {
  Channels tail;
  for (const auto& channel : channels) tail.emplace_back(channel.begin() + from, channel.end());
  return tail;
}

// One instance of a plug-in with its control values; frees the instance at the end.
class CInstance {
 public:
  CInstance(const CFormatPlugin& plugin, uint32_t channels, double rate)
      : plugin_(plugin), channels_(channels), handle_(plugin.Instantiate(rate)) {
    if (handle_ == nullptr) return;
    for (uint32_t p = 0; p < 3; ++p) plugin_.Connect(handle_, p, &controls_[p]);
    plugin_.Activate(handle_);
  }
  ~CInstance() {
    if (handle_ != nullptr) plugin_.Cleanup(handle_);
  }
  bool Valid() const { return handle_ != nullptr; }
  void Set(const Controls& c) {
    controls_[0] = c.center;
    controls_[1] = c.width;
    controls_[2] = c.dry;
  }
  void Activate() { plugin_.Activate(handle_); }

  // Runs the frames [begin, end) of the signal; in place, or into separate output buffers.
  void Run(Channels& signal, std::size_t begin, std::size_t end, bool inPlace) {
    const auto frames = static_cast<uint32_t>(end - begin);
    Channels outputs(channels_, std::vector<float>(frames, 0.0f));
    for (uint32_t c = 0; c < channels_; ++c) {
      float* in = signal[c].data() + begin;
      plugin_.Connect(handle_, 3 + c, in);
      plugin_.Connect(handle_, 3 + channels_ + c, inPlace ? in : outputs[c].data());
    }
    const Channels inputs = Tail(signal, 0);
    plugin_.Run(handle_, frames);
    if (inPlace) return;
    EXPECT_TRUE(SameBits(signal, inputs)) << "the input buffers changed";
    for (uint32_t c = 0; c < channels_; ++c) {
      std::copy(outputs[c].begin(), outputs[c].end(), signal[c].begin() + begin);
    }
  }

  // The signal from frame begin on in runs of the given lengths, taken in turn.
  void RunAll(Channels& signal, const std::vector<std::size_t>& lengths, bool inPlace,
              std::size_t begin = 0) {
    std::size_t done = begin;
    for (std::size_t i = 0; done < signal[0].size(); ++i) {
      const std::size_t end = std::min(signal[0].size(), done + lengths[i % lengths.size()]);
      Run(signal, done, end, inPlace);
      done = end;
    }
  }

 private:
  const CFormatPlugin& plugin_;
  uint32_t channels_;
  void* handle_;
  float controls_[3] = {1000.0f, 400.0f, 1.0f};
};

class PluginFormats : public testing::TestWithParam<PluginFormat> {};

// The channels through the effect core's chain, tuned to fractions of a hertz, which no
// settings record holds.
Channels ThroughCore(Channels channels, uint32_t rate, double dry, double center, double width) {
  CFractionalBandReject filter;
  CVolumeEffect volume;
  volume.SetNext(&filter);
  filter.cutOffFreq = center;
  filter.bandWidth = width;
  volume.gain = dry;
  const StreamFormat format = MakeFormat(static_cast<uint16_t>(channels.size()), rate);
  filter.SetFormat(&format);
  BufferOver buffer(channels);
  volume.Process(buffer.record);
  return channels;
}

struct MatchCase {
  uint32_t channels;
  uint32_t rate;
  Controls controls;
  double center, width;  // the settings those controls tune the filter to
};

TEST_P(PluginFormats, ConstantControlsGiveTheStreamPathsOutputBitForBit) {
  const MatchCase cases[] = {
      {1, 44100, {1000, 400, 1}, 1000, 400},
      {2, 48000, {2000, 300, 0.5f}, 2000, 300},
      {2, 96000, {30, 1, 0.25f}, 30, 1},
      {1, 8000, {1000, 5000, 0.75f}, 1000, 5000},      // the bandwidth limit lowers 5000 to 3333
      {2, 32000, {20000, 400, 0.5f}, 20000, 400},      // above the rate / 2.2: bypassed, gain only
      {1, 44100, {5, 99999, 2}, 30, 5000},             // clamped into the declared ranges
      {1, 44100, {std::nanf(""), 400, 1}, 1000, 400},  // no number: the default
      // Fractions of a hertz, as the ports give them: the core's chain tuned to them.
      {1, 44100, {1234.4f, 99.6f, 1}, 1234.4f, 99.6f},
      {2, 48000, {15734.26f, 2.5f, 0.5f}, 15734.26f, 2.5f},
      {1, 8000, {1000.5f, 5000, 1}, 1000.5f, 5000},  // the width lowered to 3333 all the same
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " ch, " << c.rate << " Hz, " << c.center);
    const auto plugin = LoadFormatPlugin(GetParam(), c.channels);
    ASSERT_TRUE(plugin);
    const Channels input = Signal(c.channels, 20000);
    const double dry = std::clamp(static_cast<double>(c.controls.dry), 0.0, 1.0);
    // Whole hertz through the library's exports, as a settings record holds them.
    const bool whole = std::floor(c.center) == c.center && std::floor(c.width) == c.width;
    const Channels expected =
        whole ? ThroughStreamPath(input, c.rate, dry, static_cast<int32_t>(c.center),
                                  static_cast<int32_t>(c.width))
              : ThroughCore(input, c.rate, dry, c.center, c.width);
    for (const bool inPlace : {true, false}) {
      CInstance instance(*plugin, c.channels, c.rate);
      ASSERT_TRUE(instance.Valid());
      instance.Set(c.controls);
      Channels output = input;
      instance.RunAll(output, {1, 64, 1000, 4096, 17000}, inPlace);
      EXPECT_TRUE(SameBits(output, expected)) << (inPlace ? "in place" : "separate buffers");
    }
  }
}

// The plug-in's output for a control change between two runs, as the effect core gives it
// when the filter is retuned and keeps its history.
Channels ThroughRetunedCore(Channels channels, uint32_t rate, std::size_t split,
                            const Controls& before, const Controls& after) {
  CFractionalBandReject filter;
  CVolumeEffect volume;
  volume.SetNext(&filter);
  filter.cutOffFreq = before.center;
  filter.bandWidth = before.width;
  volume.gain = before.dry;
  const StreamFormat format = MakeFormat(static_cast<uint16_t>(channels.size()), rate);
  filter.SetFormat(&format);
  std::vector<float*> pointers;
  for (auto& channel : channels) pointers.push_back(channel.data());
  StreamBuffer block{0,
                     pointers.data(),
                     pointers.data() + pointers.size(),
                     pointers.data() + pointers.size(),
                     static_cast<int32_t>(split),
                     0,
                     0};
  volume.Process(block);
  filter.cutOffFreq = after.center;
  filter.bandWidth = after.width;
  filter.Retune();
  volume.gain = after.dry;
  for (auto*& p : pointers) p += split;
  block.sampleCount = static_cast<int32_t>(channels[0].size() - split);
  volume.Process(block);
  return channels;
}

constexpr std::size_t kSplit = 3000, kFrames = 9000;

// The signal through one instance at 44100 Hz: before's controls for the first kSplit frames,
// then after's for the rest, in runs of the given lengths.
Channels ThroughChange(const CFormatPlugin& plugin, const Channels& input, const Controls& before,
                       const Controls& after, const std::vector<std::size_t>& lengths) {
  const auto channels = static_cast<uint32_t>(input.size());
  CInstance instance(plugin, channels, 44100);
  instance.Set(before);
  Channels output = input;
  instance.Run(output, 0, kSplit, true);
  instance.Set(after);
  instance.RunAll(output, lengths, true, kSplit);
  return output;
}

// A changed gain alone applies at once: the filter goes on as it was.
TEST_P(PluginFormats, GainChangeAppliesAtOnce) {
  const Controls before{1000, 400, 1}, after{1000, 400, 0.5f};
  for (const uint32_t channels : {1u, 2u}) {
    SCOPED_TRACE(testing::Message() << channels << " ch");
    const auto plugin = LoadFormatPlugin(GetParam(), channels);
    ASSERT_TRUE(plugin);
    const Channels input = Signal(channels, kFrames);
    EXPECT_TRUE(SameBits(ThroughChange(*plugin, input, before, after, {kFrames}),
                         ThroughRetunedCore(input, 44100, kSplit, before, after)));
  }
}

// A changed centre frequency or bandwidth glides there, keeping the filter's history: the
// signal goes on from the change, and once the glide is over the filter runs the new
// settings.
TEST_P(PluginFormats, TuningChangeGlidesThereWithoutRestartingTheSignal) {
  const Controls before{1000, 400, 1}, after{3000, 150, 0.5f};
  for (const uint32_t channels : {1u, 2u}) {
    SCOPED_TRACE(testing::Message() << channels << " ch");
    const auto plugin = LoadFormatPlugin(GetParam(), channels);
    ASSERT_TRUE(plugin);
    const Channels input = Signal(channels, kFrames);
    // Runs that end inside the glide's steps, as well as on them.
    const Channels output = ThroughChange(*plugin, input, before, after, {700, 1, 64});
    const Channels jumped = ThroughRetunedCore(input, 44100, kSplit, before, after);
    const Channels restarted = ThroughStreamPath(Tail(input, kSplit), 44100, 0.5, 3000, 150);
    const Channels continued = Tail(output, kSplit);
    for (uint32_t c = 0; c < channels; ++c) {
      // Not restarted: the history carried over. Not jumped either: it glides.
      EXPECT_GT(std::fabs(continued[c][0] - restarted[c][0]), 1e-3f);
      EXPECT_NE(output[c][kSplit + 100], jumped[c][kSplit + 100]);
      // After the glide (882 samples) and the filter's own decay, the new settings alone.
      for (std::size_t n = 4000; n < continued[c].size(); ++n) {
        ASSERT_NEAR(continued[c][n], restarted[c][n], 1e-6f) << n;
      }
    }
  }
}

struct JumpCase {
  uint32_t rate;
  double sine;         // Hz, amplitude 0.25
  float from, to;      // the centre frequency before and after the jump
  float width;         // Hz
  double largestPeak;  // the output's peak after the jump, in multiples of the sine
};

// A jump of the centre frequency made the running filter ring far above the signal it lets
// through (peaks of 1.5 to 75 times the sine); gliding there keeps it near the sine, whatever
// the host's buffer length and wherever in the sine's cycle the jump comes.
TEST_P(PluginFormats, CentreJumpDoesNotRingAboveTheSignal) {
  const JumpCase cases[] = {
      {44100, 1000, 1000, 3000, 400, 1.05},  // jumped: 1.5
      {44100, 3000, 3000, 1000, 400, 1.05},  // jumped: 3.0
      {48000, 1000, 1000, 15000, 400, 1.1},  // jumped: 2.1
      // From far up a narrow notch lets the tone through ringing at its own rate; the jump
      // itself no longer adds to it.
      {48000, 15000, 15000, 1000, 400, 2.0},  // jumped: 10
      {48000, 20000, 20000, 100, 50, 2.5},    // jumped: 75
  };
  const auto plugin = LoadFormatPlugin(GetParam(), 1);
  ASSERT_TRUE(plugin);
  for (const auto& c : cases) {
    const std::size_t jumpAt = c.rate / 4, frames = c.rate / 2;
    for (const std::size_t buffer : {1u, 64u, 256u, 2048u}) {
      for (const double phase : {0.0, 0.25, 0.5, 0.75}) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " Hz, runs of " << buffer
                                        << ", phase " << phase);
        Channels signal{Sine(frames, c.sine, c.rate, 0.25)};
        CInstance instance(*plugin, 1, c.rate);
        instance.Set({c.from, c.width, 1});
        const std::size_t jump = jumpAt + static_cast<std::size_t>(phase * c.rate / c.sine);
        for (std::size_t done = 0; done < frames; done += buffer) {
          if (done <= jump && jump < done + buffer) instance.Set({c.to, c.width, 1});
          instance.Run(signal, done, std::min(frames, done + buffer), true);
        }
        float peak = 0;
        for (std::size_t n = jump; n < frames; ++n) peak = std::max(peak, std::fabs(signal[0][n]));
        EXPECT_LE(peak / 0.25, c.largestPeak);
      }
    }
  }
}

TEST_P(PluginFormats, ActivateStartsTheSignalAnew) {
  const Controls controls{2500, 600, 0.75f};
  const auto plugin = LoadFormatPlugin(GetParam(), 2);
  ASSERT_TRUE(plugin);
  const Channels first = Signal(2, 4000), second = Signal(2, 5000);
  CInstance instance(*plugin, 2, 48000);
  instance.Set(controls);
  Channels a = first, b = second;
  instance.Run(a, 0, 4000, true);
  instance.Activate();
  instance.Run(b, 0, 5000, true);
  EXPECT_TRUE(SameBits(b, ThroughStreamPath(second, 48000, 0.75, 2500, 600)));

  // Controls changed while running and again before the first run after Activate: no glide
  // is left over, the filter starts on the new settings.
  instance.Set({1000, 200, 1});
  instance.Run(a, 0, 100, true);
  instance.Activate();
  instance.Set({4000, 100, 0.5f});
  b = second;
  instance.Run(b, 0, 5000, true);
  EXPECT_TRUE(SameBits(b, ThroughStreamPath(second, 48000, 0.5, 4000, 100)));
}

TEST_P(PluginFormats, RefusesRatesTheFilterCannotUse) {
  const auto plugin = LoadFormatPlugin(GetParam(), 1);
  ASSERT_TRUE(plugin);
  for (const double rate : {0.0, -44100.0, 1e12, std::numeric_limits<double>::quiet_NaN()}) {
    if (GetParam() == PluginFormat::kLadspa && !(rate >= 0.0 && rate < 1e15)) continue;
    CInstance instance(*plugin, 1, rate);
    EXPECT_FALSE(instance.Valid()) << rate;
  }
}

INSTANTIATE_TEST_SUITE_P(BothFormats, PluginFormats,
                         testing::Values(PluginFormat::kLv2, PluginFormat::kLadspa),
                         [](const testing::TestParamInfo<PluginFormat>& param) {
                           return std::string(FormatName(param.param));
                         });

}  // namespace
