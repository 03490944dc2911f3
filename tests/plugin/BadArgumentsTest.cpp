// What the record and stream exports do with arguments a host should not pass.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/effects/Signals.h"
#include "tests/support/PluginApi.h"

namespace {

const PluginApi& Api() { return PluginApi::Get(); }

int32_t BANDREJECT_CALL DeliverAll(void*, StreamBuffer* buffer) { return buffer->sampleCount; }

TEST(BadArguments, NullPointersAreRefusedWithoutBeingTouched) {
  EXPECT_EQ(Api().PlugInInfo(nullptr), 0);

  PluginSettings image{};
  EXPECT_EQ(Api().CopySettings(nullptr, &image), 0);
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
  EXPECT_EQ(settings->volumeEffect, nullptr);

  Api().SetStreamCallBack(DeliverAll, nullptr, settings.get());
  ASSERT_EQ(Api().OpenStream(settings.get(), &format), 0);
  EXPECT_EQ(Api().ProcessStream(nullptr, settings.get()), 0);
  StreamBuffer buffer{};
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
  for (int32_t count : {-1, -16385, INT32_MIN}) {
    BufferOver buffer(channels, count);
    EXPECT_EQ(Api().ProcessStream(&buffer.record, settings.get()), count);
    EXPECT_EQ(buffer.record.processedCount, count);
    EXPECT_EQ(channels[0], (std::vector<float>{0.5f, -0.5f})) << count;
  }
}

// The channel count that matters is the buffer's: a format that named fewer changes nothing.
TEST(BadArguments, BufferWithMoreChannelsThanTheFormatNamed) {
  const auto noise = Noise(5000, 21);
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
