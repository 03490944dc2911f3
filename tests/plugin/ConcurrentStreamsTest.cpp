// Records are independent: streams on many threads at once give, record by record, the same
// bits as one after the other.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "tests/effects/Signals.h"
#include "tests/support/PluginApi.h"

namespace {

const PluginApi& Api() { return PluginApi::Get(); }

constexpr int kStreams = 16;
constexpr std::size_t kFrames = 60000;

int32_t BANDREJECT_CALL DeliverAll(void*, StreamBuffer* buffer) { return buffer->sampleCount; }

// Stream i: its own settings and signal, processed in buffers of uneven length.
std::vector<std::vector<float>> RunStream(int i) {
  // The arguments run from (0.25, 200, 50) for stream 0 to (1.0, 4700, 650) for stream 15, so
  // state shared between records would change the bits.
  SettingsPtr settings = MakeSettings(0.25 + 0.05 * i, 200 + 300 * i, 50 + 40 * i);
  Api().SetStreamCallBack(DeliverAll, nullptr, settings.get());
  const uint16_t channelCount = static_cast<uint16_t>(1 + i % 4);
  const StreamFormat format = MakeFormat(channelCount, i % 2 == 0 ? 44100 : 48000);
  Api().OpenStream(settings.get(), &format);
  std::vector<std::vector<float>> channels;
  for (uint16_t c = 0; c < channelCount; ++c) channels.push_back(Noise(kFrames, 100u * i + c));
  std::size_t offset = 0;
  // The lengths are 777, 2332, 6997, 20992, 22977 and then the 5925 frames left. The + 1 keeps a
  // length from becoming 0, which would never end the loop.
  for (std::size_t length = 777; offset < kFrames; length = length * 3 % 40000 + 1) {
    const std::size_t take = std::min(length, kFrames - offset);
    std::vector<float*> pointers;
    for (auto& channel : channels) pointers.push_back(channel.data() + offset);
    // The record only points into `pointers`, which therefore has to outlive the call below.
    StreamBuffer record{0,
                        pointers.data(),
                        pointers.data() + pointers.size(),
                        pointers.data() + pointers.size(),
                        static_cast<int32_t>(take),
                        0,
                        0};
    EXPECT_EQ(Api().ProcessStream(&record, settings.get()), static_cast<int32_t>(take));
    offset += take;
  }
  Api().CloseStream(settings.get());
  return channels;
}

TEST(ConcurrentStreams, ThreadsGiveTheSameBitsAsOneAfterTheOther) {
  // Both vectors get their full size before a thread starts. Each thread then assigns only its own
  // element and nothing reallocates, so no lock is needed.
  std::vector<std::vector<std::vector<float>>> sequential(kStreams), parallel(kStreams);
  for (int i = 0; i < kStreams; ++i) sequential[i] = RunStream(i);

  std::vector<std::thread> threads;
  for (int i = 0; i < kStreams; ++i)
    threads.emplace_back([&parallel, i] { parallel[i] = RunStream(i); });
  // Joining comes before the comparison, as `parallel` may be read only when the writers are done.
  for (auto& thread : threads) thread.join();

  for (int i = 0; i < kStreams; ++i) {
    // Stops the test here on a mismatch, since the loop below indexes both by the same channel.
    ASSERT_EQ(parallel[i].size(), sequential[i].size());
    for (std::size_t c = 0; c < sequential[i].size(); ++c) {
      EXPECT_EQ(
          std::memcmp(parallel[i][c].data(), sequential[i][c].data(), kFrames * sizeof(float)), 0)
          << "stream " << i << ", channel " << c;
    }
  }
}

}  // namespace
