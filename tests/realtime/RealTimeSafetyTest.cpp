// The audio paths allocate nothing: ProcessStream once the stream is open, and the LV2 and
// LADSPA plug-ins' run once activated, over buffers of many sizes with the settings changing
// between them. Every call to the allocator in the process is counted (AllocationCounter.cpp).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "formats/common/Ports.h"
#include "tests/effects/Signals.h"
#include "tests/formats/PluginFormats.h"
#include "tests/realtime/AllocationCounter.h"
#include "tests/support/PluginApi.h"

namespace {

using Channels = std::vector<std::vector<float>>;

// Sizes a host may pass: shorter than a vector step, around the history's settling interval
// (64) and the block (16384), and several blocks long.
constexpr uint32_t kFrameCounts[] = {0,    1,    3,     4,     7,     63,    64,    65,   255,
                                     1000, 4096, 16383, 16384, 16385, 32768, 40000, 70001};
constexpr uint32_t kLongest = 70001;

Channels NoiseChannels(std::size_t count, std::size_t frames) {
  Channels channels;
  for (std::size_t c = 0; c < count; ++c) {
    channels.push_back(Noise(frames, static_cast<uint32_t>(c + 1)));
  }
  return channels;
}

TEST(RealTimeSafety, TheCounterSeesAllocationsInsideTheLoadedLibrary) {
  const PluginApi& api = PluginApi::Get();
  uint64_t before = AllocatorCalls();
  SettingsPtr settings = MakeSettings(1.0, 1000, 400);
  EXPECT_GT(AllocatorCalls(), before) << "CopySettings allocates the record";

  const StreamFormat format = MakeFormat(2, 44100);
  before = AllocatorCalls();
  api.OpenStream(settings.get(), &format);
  EXPECT_GE(AllocatorCalls() - before, 2u) << "OpenStream makes the two effects";

  before = AllocatorCalls();
  int* volatile made = new int(1);
  EXPECT_GT(AllocatorCalls(), before) << "operator new";
  delete made;

  auto plugin = LoadFormatPlugin(PluginFormat::kLv2, 1);
  ASSERT_NE(plugin, nullptr);
  before = AllocatorCalls();
  void* instance = plugin->Instantiate(48000);
  EXPECT_GT(AllocatorCalls(), before) << "LV2 instantiate";
  plugin->Cleanup(instance);
}

// What the host's callback returns for each block: the whole block, half of it (the call ends
// after that block), or a negative count (taken as the whole block).
enum class Delivery { kAll, kHalf, kNegative };

int32_t BANDREJECT_CALL Deliver(void* context, StreamBuffer* block) {
  switch (*static_cast<const Delivery*>(context)) {
    case Delivery::kAll:
      return block->sampleCount;
    case Delivery::kHalf:
      return block->sampleCount / 2;
    case Delivery::kNegative:
      break;
  }
  return -1;
}

struct StreamCase {
  double dryOut;
  int32_t centre;
  int32_t width;
  uint32_t rate;
};

// Plain settings, a narrow band at mains hum, a bypassed centre with silence as output (gain
// 0: the history then settles), a width the rate lowers with a gain above 1.
constexpr StreamCase kStreamCases[] = {{1.0, 1000, 400, 44100},
                                       {0.8, 50, 10, 48000},
                                       {0.0, 21000, 400, 44100},
                                       {1.5, 1000, 30000, 8000}};
struct ChannelLayout {
  std::size_t count;
  std::size_t nullChannel;  // a channel whose pointer is null, or count for none
};
constexpr ChannelLayout kLayouts[] = {{1, 1},   {2, 2},   {3, 3},   {8, 8}, {8, 3},
                                      {10, 10}, {12, 12}, {64, 64}, {64, 5}};

TEST(RealTimeSafety, ProcessStreamAllocatesNothingOnceTheStreamIsOpen) {
  const PluginApi& api = PluginApi::Get();
  for (const ChannelLayout& layout : kLayouts) {
    const std::size_t channelCount = layout.count;
    Channels channels = NoiseChannels(channelCount, kLongest);
    BufferOver buffer(channels);
    if (layout.nullChannel < channelCount) buffer.pointers[layout.nullChannel] = nullptr;
    for (const StreamCase& c : kStreamCases) {
      SettingsPtr settings = MakeSettings(c.dryOut, c.centre, c.width);
      Delivery delivery = Delivery::kAll;
      api.SetStreamCallBack(Deliver, &delivery, settings.get());
      const StreamFormat format = MakeFormat(static_cast<uint16_t>(channelCount), c.rate);
      api.OpenStream(settings.get(), &format);

      const uint64_t before = AllocatorCalls();
      for (const Delivery mode : {Delivery::kAll, Delivery::kHalf, Delivery::kNegative}) {
        delivery = mode;
        api.SetStreamCallBack(Deliver, &delivery, settings.get());
        for (const uint32_t frames : kFrameCounts) {
          buffer.record.sampleCount = static_cast<int32_t>(frames);
          api.ProcessStream(&buffer.record, settings.get());
        }
      }
      const uint64_t calls = AllocatorCalls() - before;
      api.CloseStream(settings.get());
      EXPECT_EQ(calls, 0u) << channelCount << " channels (null: " << layout.nullChannel << ") at "
                           << c.rate << " Hz, centre " << c.centre << ", width " << c.width
                           << ", gain " << c.dryOut;
    }
  }
}

// Control values a host may send, one set per run: changes of every control, values outside
// the ranges, a NaN, and (at 8000 Hz) a centre the filter bypasses.
struct ControlValues {
  float centre, width, dry;
};
const ControlValues kControlSets[] = {{1000.0f, 400.0f, 1.0f},
                                      {50.0f, 10.0f, 0.5f},
                                      {50.0f, 10.0f, 0.25f},
                                      {3000.4f, 800.0f, 1.0f},
                                      {20000.0f, 5000.0f, 0.0f},
                                      {1.0e9f, -3.0f, 7.0f},
                                      {std::numeric_limits<float>::quiet_NaN(), 400.0f, 1.0f},
                                      {440.0f, 1.0f, 0.75f}};

class RealTimeSafetyOfFormat : public testing::TestWithParam<PluginFormat> {};

TEST_P(RealTimeSafetyOfFormat, RunAllocatesNothingOnceActivated) {
  for (const uint32_t channelCount : {1u, 2u}) {
    auto plugin = LoadFormatPlugin(GetParam(), channelCount);
    ASSERT_NE(plugin, nullptr);
    for (const double rate : {44100.0, 48000.0, 8000.0}) {
      Channels inputs = NoiseChannels(channelCount, kLongest);
      Channels outputs = NoiseChannels(channelCount, kLongest);
      void* instance = plugin->Instantiate(rate);
      ASSERT_NE(instance, nullptr);
      ControlValues controls = kControlSets[0];
      plugin->Connect(instance, ports::kCenterFreq, &controls.centre);
      plugin->Connect(instance, ports::kBandWidth, &controls.width);
      plugin->Connect(instance, ports::kDryOut, &controls.dry);
      for (uint32_t c = 0; c < channelCount; ++c) {
        plugin->Connect(instance, ports::AudioInput(c), inputs[c].data());
        plugin->Connect(instance, ports::AudioOutput(channelCount, c), outputs[c].data());
      }
      plugin->Activate(instance);

      const uint64_t before = AllocatorCalls();
      std::size_t run = 0;
      for (const bool inPlace : {false, true}) {
        // Hosts may connect ports between runs, on the audio thread.
        for (uint32_t c = 0; c < channelCount; ++c) {
          float* output = inPlace ? inputs[c].data() : outputs[c].data();
          plugin->Connect(instance, ports::AudioOutput(channelCount, c), output);
        }
        for (const uint32_t frames : kFrameCounts) {
          controls = kControlSets[run++ % std::size(kControlSets)];
          plugin->Run(instance, frames);
        }
      }
      const uint64_t calls = AllocatorCalls() - before;
      plugin->Cleanup(instance);
      EXPECT_EQ(calls, 0u) << FormatName(GetParam()) << ", " << channelCount << " channels at "
                           << rate << " Hz";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, RealTimeSafetyOfFormat,
                         testing::Values(PluginFormat::kLv2, PluginFormat::kLadspa),
                         [](const testing::TestParamInfo<PluginFormat>& param) {
                           return std::string(FormatName(param.param));
                         });

}  // namespace
