// What the record and stream exports do with arguments a host should not pass.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/effects/Signals.h"
#include "tests/support/PluginApi.h"

namespace {

const PluginApi& Api() { return PluginApi::Get(); }

// Claims the whole buffer as delivered without writing a sample, so each channel still holds the
// test's own input when the filter runs.
int32_t BANDREJECT_CALL DeliverAll(void*, StreamBuffer* buffer) { return buffer->sampleCount; }

TEST(BadArguments, NullPointersAreRefusedWithoutBeingTouched) {
  EXPECT_EQ(Api().PlugInInfo(nullptr), 0);

  PluginSettings image{};
  EXPECT_EQ(Api().CopySettings(nullptr, &image), 0);
  // Starts as a non-null marker, so the null check below proves that the refused copy cleared it.
  PluginSettings* out = reinterpret_cast<PluginSettings*>(&image);
  EXPECT_EQ(Api().CopySettings(&out, nullptr), 0);
  EXPECT_EQ(out, nullptr);

  EXPECT_EQ(Api().SetStreamCallBack(DeliverAll, nullptr, nullptr), 0);
  Api().Free(nullptr);
  EXPECT_EQ(Api().CloseStream(nullptr), 1);

  SettingsPtr settings = MakeSettings(1.0, 1000, 400);
  const StreamFormat format = MakeFormat(1, 44100);
  EXPECT_EQ(Api().OpenStream(nullptr, &format), -1);
  EXPECT_EQ(Api().OpenStream(settings.get(), nullptr), -1);
  // A refused open must leave no effect behind in the record.
  EXPECT_EQ(settings->volumeEffect, nullptr);

  // The record gets a callback and an open stream first, so that the null argument is the only
  // thing wrong with the two calls below.
  Api().SetStreamCallBack(DeliverAll, nullptr, settings.get());
  ASSERT_EQ(Api().OpenStream(settings.get(), &format), 0);
  EXPECT_EQ(Api().ProcessStream(nullptr, settings.get()), 0);
  StreamBuffer buffer{};
  // 7 is a marker: a processed buffer has this field overwritten, a refused one must not.
  buffer.processedCount = 7;
  EXPECT_EQ(Api().ProcessStream(&buffer, nullptr), 0);
  EXPECT_EQ(buffer.processedCount, 7);
}

TEST(BadArguments, NegativeCountCallsBackAndProcessesNothing) {
  SettingsPtr settings = MakeSettings(0.5, 1000, 400);
  Api().SetStreamCallBack(DeliverAll, nullptr, settings.get());
  const StreamFormat format = MakeFormat(1, 44100);
  Api().OpenStream(settings.get(), &format);
  std::vector<std::vector<float>> channels{{0.5f, -0.5f}};
  // -16385 mirrors the shortest length that is cut into blocks, and INT32_MIN has no positive
  // counterpart, so code that negates the count would overflow on it.
  for (int32_t count : {-1, -16385, INT32_MIN}) {
    BufferOver buffer(channels, count);
    // The callback's answer comes back as it is: a count of -1 returns -1 and is also stored as
    // processedCount, while the samples stay untouched.
    EXPECT_EQ(Api().ProcessStream(&buffer.record, settings.get()), count);
    EXPECT_EQ(buffer.record.processedCount, count);
    EXPECT_EQ(channels[0], (std::vector<float>{0.5f, -0.5f})) << count;
  }
}

TEST(BadArguments, ChannelsEndBelowTheBeginningIsNoChannels) {
  // Short buffers, the longest one buffer takes whole, and ones cut into blocks.
  for (int32_t count : {100, 16384, 16385, 40000}) {
    SettingsPtr settings = MakeSettings(0.5, 1000, 400);
    int calls = 0;
    Api().SetStreamCallBack(
        [](void* context, StreamBuffer* buffer) -> int32_t {
          ++*static_cast<int*>(context);
          return buffer->sampleCount;
        },
        &calls, settings.get());
    const StreamFormat format = MakeFormat(2, 44100);
    Api().OpenStream(settings.get(), &format);
    const auto noise = Noise(static_cast<std::size_t>(count), 23);
    std::vector<std::vector<float>> channels{noise, noise};
    BufferOver buffer(channels);
    // With two channels the difference of end and beginning becomes -2. Taken as unsigned it would
    // be a huge channel count, so it has to be read as none.
    std::swap(buffer.record.channelsBegin, buffer.record.channelsEnd);
    EXPECT_EQ(Api().ProcessStream(&buffer.record, settings.get()), count);
    // The callback still runs once per block of at most 16384 samples: 100 and 16384 take one
    // call, 16385 takes two, and 40000 takes three (16384 + 16384 + 7232).
    EXPECT_EQ(calls, count > 16384 ? 2 + (count > 32768) : 1) << count;
    for (const auto& channel : channels) {
      EXPECT_TRUE(SameBits(channel, noise)) << count;
    }
  }
}

// Filters the channels through a stream with gain 0.5, in one buffer of their length; a
// channel marked in `nulls` is passed as a null pointer.
void FilterThroughAStream(std::vector<std::vector<float>>& channels,
                          const std::vector<bool>& nulls) {
  SettingsPtr settings = MakeSettings(0.5, 1000, 400);
  Api().SetStreamCallBack(DeliverAll, nullptr, settings.get());
  const StreamFormat format = MakeFormat(static_cast<uint16_t>(channels.size()), 44100);
  Api().OpenStream(settings.get(), &format);
  BufferOver buffer(channels);
  // An empty `nulls` skips this loop, which gives the reference run with every channel present.
  // Pointers are cleared only in the buffer's table, so the vectors keep their samples.
  for (std::size_t c = 0; c < nulls.size(); ++c) {
    if (nulls[c]) buffer.pointers[c] = nullptr;
  }
  EXPECT_EQ(Api().ProcessStream(&buffer.record, settings.get()), buffer.record.sampleCount);
}

TEST(BadArguments, NullChannelsAreSkippedAndTheOthersFilteredAsBefore) {
  struct Case {
    std::size_t channelCount;
    std::vector<bool> nulls;
  };
  // Inside a kernel's group, at both ends, and among the channels past the tenth.
  const Case cases[] = {
      {4, {false, true, false, false}},
      {4, {true, false, false, true}},
      {3, {true, true, true}},
      {12, {false, false, false, false, false, false, false, false, false, false, false, true}}};
  for (const auto& c : cases) {
    // 5000 samples fit one block and 40000 need three, so a null channel has to stay skipped in
    // the later blocks too.
    for (std::size_t length : {std::size_t{5000}, std::size_t{40000}}) {
      SCOPED_TRACE(testing::Message() << c.channelCount << " channels, " << length << " samples");
      std::vector<std::vector<float>> expected, actual;
      for (std::size_t ch = 0; ch < c.channelCount; ++ch) {
        // Each channel has its own seed, so a result written to a neighbouring channel would show.
        expected.push_back(Noise(length, 30 + static_cast<uint32_t>(ch)));
      }
      // Copied before either run, because the streams filter in place.
      actual = expected;
      FilterThroughAStream(expected, {});
      FilterThroughAStream(actual, c.nulls);
      for (std::size_t ch = 0; ch < c.channelCount; ++ch) {
        // A channel passed as null was never filtered, so it still holds the noise and cannot
        // match the reference.
        if (c.nulls[ch]) continue;
        EXPECT_TRUE(SameBits(actual[ch], expected[ch])) << "channel " << ch;
      }
    }
  }
}

// The channel count that matters is the buffer's: a format that named fewer changes nothing.
TEST(BadArguments, BufferWithMoreChannelsThanTheFormatNamed) {
  const auto noise = Noise(5000, 21);
  // Filters the same noise in every channel and returns the result, so that two runs differ only
  // in the channel count their format named.
  auto filterWith = [&](uint16_t formatChannels, std::size_t bufferChannels) {
    SettingsPtr settings = MakeSettings(1.0, 1000, 400);
    Api().SetStreamCallBack(DeliverAll, nullptr, settings.get());
    const StreamFormat format = MakeFormat(formatChannels, 44100);
    Api().OpenStream(settings.get(), &format);
    std::vector<std::vector<float>> channels(bufferChannels, noise);
    BufferOver buffer(channels);
    EXPECT_EQ(Api().ProcessStream(&buffer.record, settings.get()), 5000);
    return channels;
  };
  const auto expected = filterWith(12, 12);
  const auto fromOneChannelFormat = filterWith(1, 12);
  for (std::size_t c = 0; c < 12; ++c) {
    EXPECT_EQ(std::memcmp(fromOneChannelFormat[c].data(), expected[c].data(), 5000 * sizeof(float)),
              0)
        << c;
  }
}

TEST(BadArguments, ZeroSampleRateBypassesTheFilter) {
  // Gain 1.0 leaves the samples as they are, so any changed bit at the end would come from the
  // band filter.
  SettingsPtr settings = MakeSettings(1.0, 1000, 400);
  Api().SetStreamCallBack(DeliverAll, nullptr, settings.get());
  const StreamFormat format = MakeFormat(1, 0);
  Api().OpenStream(settings.get(), &format);
  const auto noise = Noise(100, 22);
  std::vector<std::vector<float>> channels{noise};
  BufferOver buffer(channels);
  EXPECT_EQ(Api().ProcessStream(&buffer.record, settings.get()), 100);
  EXPECT_EQ(std::memcmp(channels[0].data(), noise.data(), 100 * sizeof(float)), 0);
}

}  // namespace
