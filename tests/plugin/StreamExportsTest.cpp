// OpenStream, ProcessStream and CloseStream, called through the loaded library.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/loader/DynamicLibrary.h"
#include "tests/effects/Signals.h"
#include "tests/support/PluginApi.h"

namespace {

// Drives the exported stream calls from the host's side and checks return values, record fields,
// the blocks a callback sees and the filtered samples. A test makes a settings record, registers a
// callback with its context, opens the stream and passes channel vectors, wrapped in a BufferOver,
// to ProcessStream, which filters them in place. The settings record carries the stream's chain,
// so history runs on from one call to the next until the stream is reopened. Several tests compare
// bit for bit with a second, fresh stream given the same input.
const PluginApi& Api() { return PluginApi::Get(); }

// What the stream callback saw on each call.
struct CallbackCall {
  // Kept for comparing addresses only. The tests never follow it after the callback has returned.
  const StreamBuffer* record;
  int32_t sampleCount;
  int32_t processedCount;
  // Copied during the callback, so the log does not depend on the pointer array after that call.
  std::vector<float*> channels;
};

// The host's side of a stream: answers each callback with a scripted result.
struct ScriptedHost {
  // Entry i answers call i. Calls past the end of the list act as -2, so an empty list delivers
  // every block whole.
  std::vector<int32_t> results;  // -2 means "the block's own sampleCount"
  std::vector<CallbackCall> calls;

  static int32_t BANDREJECT_CALL Callback(void* context, StreamBuffer* buffer) {
    auto* host = static_cast<ScriptedHost*>(context);
    // Logged before the answer is chosen, so size() - 1 is the index of the current call. A record
    // whose channel pointers are both null logs an empty list.
    host->calls.push_back({buffer, buffer->sampleCount, buffer->processedCount,
                           std::vector<float*>(buffer->channelsBegin, buffer->channelsEnd)});
    const std::size_t i = host->calls.size() - 1;
    const int32_t scripted = i < host->results.size() ? host->results[i] : -2;
    return scripted == -2 ? buffer->sampleCount : scripted;
  }
};

// Registers the address of its own host member as the callback context, so a fixture must stay
// where it was built while its stream is in use. A test may fill host.results after construction,
// because Callback reads the list on each call.
struct OpenStreamFixture {
  OpenStreamFixture(uint16_t channelCount, uint32_t sampleRate, double gain = 1.0)
      : settings(MakeSettings(gain, 1000, 400)) {
    Api().SetStreamCallBack(&ScriptedHost::Callback, &host, settings.get());
    const StreamFormat format = MakeFormat(channelCount, sampleRate);
    EXPECT_EQ(Api().OpenStream(settings.get(), &format), 0);
  }
  SettingsPtr settings;
  ScriptedHost host;
};

// One channel filtered by a fresh stream with these settings, in one ProcessStream call.
std::vector<float> FilteredByAStream(std::vector<float> samples, uint32_t sampleRate, double gain,
                                     int32_t centre, int32_t width) {
  SettingsPtr settings = MakeSettings(gain, centre, width);
  ScriptedHost host;
  Api().SetStreamCallBack(&ScriptedHost::Callback, &host, settings.get());
  const StreamFormat format = MakeFormat(1, sampleRate);
  Api().OpenStream(settings.get(), &format);
  // ProcessStream writes over the samples it is given, so this vector is both the input and the
  // returned output.
  std::vector<std::vector<float>> channels{std::move(samples)};
  BufferOver buffer(channels);
  // With no scripted results each block is delivered whole, so the total must equal the sample
  // count even when the input spans several blocks.
  EXPECT_EQ(Api().ProcessStream(&buffer.record, settings.get()), buffer.record.sampleCount);
  return channels[0];
}

// One row of the splitting table. For 40000 samples and results {-2, -2, 7000}, the blocks are
// 16384, 16384 and 7232 long, and the call returns 16384 + 16384 + 7000 = 39768. With {-2, 0} the
// second block delivers less than its length, so no third callback follows and the call returns
// 16384.
struct SplitCase {
  int32_t sampleCount;
  std::vector<int32_t> callbackResults;
  std::vector<int32_t> blockLengths;  // sampleCount seen by each callback
  int32_t result;
};

TEST(ProcessStream, CutsLongBuffersIntoBlocks) {
  const SplitCase cases[] = {
      {0, {}, {0}, 0},
      {16384, {}, {16384}, 16384},
      {16385, {}, {16384, 1}, 16385},
      {32768, {}, {16384, 16384}, 32768},
      {40000, {}, {16384, 16384, 7232}, 40000},
      {40000, {100}, {16384}, 100},
      {40000, {-2, -2, 7000}, {16384, 16384, 7232}, 32768 + 7000},
      {40000, {-1, 99999, -5}, {16384, 16384, 7232}, 40000},  // out of range counts as whole
      {40000, {-2, 0}, {16384, 16384}, 16384},
      {100, {-7}, {100}, -7},  // a short buffer returns the result unchanged
      {100, {50000}, {100}, 50000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "N = " << c.sampleCount << ", case result " << c.result);
    OpenStreamFixture stream(2, 44100);
    stream.host.results = c.callbackResults;
    // The extra sample keeps each channel's storage non-empty in the row with 0 samples.
    // BufferOver is told the real count separately.
    std::vector<std::vector<float>> channels(
        2, std::vector<float>(static_cast<std::size_t>(c.sampleCount) + 1));
    BufferOver buffer(channels, c.sampleCount);
    // A marker that no row returns. It shows what the callback finds in a short buffer's record,
    // and that the call then replaces it with the result.
    buffer.record.processedCount = 12345;

    EXPECT_EQ(Api().ProcessStream(&buffer.record, stream.settings.get()), c.result);
    EXPECT_EQ(buffer.record.processedCount, c.result);
    EXPECT_EQ(buffer.record.sampleCount, c.sampleCount);

    // Must stop the test on a mismatch, since the loop below indexes calls by the expected block
    // number.
    ASSERT_EQ(stream.host.calls.size(), c.blockLengths.size());
    for (std::size_t i = 0; i < c.blockLengths.size(); ++i) {
      const CallbackCall& call = stream.host.calls[i];
      EXPECT_EQ(call.sampleCount, c.blockLengths[i]) << "block " << i;
      if (c.sampleCount <= 16384) {
        // A short buffer: the host's own record, untouched until the result is written.
        EXPECT_EQ(call.record, &buffer.record);
        EXPECT_EQ(call.processedCount, 12345);
      } else {
        EXPECT_NE(call.record, &buffer.record);
        ASSERT_EQ(call.channels.size(), 2u);
        for (std::size_t ch = 0; ch < 2; ++ch) {
          // Block records point into the host's own samples instead of a copy: block 2 of 40000
          // samples starts at offset 32768.
          EXPECT_EQ(call.channels[ch], channels[ch].data() + 16384 * i) << "block " << i;
        }
      }
    }
  }
}

// The field holds the callback's raw answer, before it is limited to the block. Both -1 and 20000
// count as a whole block of 16384, so all three blocks run, yet the next record shows -1 and 20000
// as returned. The first block sees 0.
TEST(ProcessStream, BlockRecordsCarryThePreviousBlocksResult) {
  OpenStreamFixture stream(1, 44100);
  stream.host.results = {-1, 20000};
  std::vector<std::vector<float>> channels{std::vector<float>(40000)};
  BufferOver buffer(channels);
  Api().ProcessStream(&buffer.record, stream.settings.get());
  ASSERT_EQ(stream.host.calls.size(), 3u);
  EXPECT_EQ(stream.host.calls[0].processedCount, 0);
  EXPECT_EQ(stream.host.calls[1].processedCount, -1);
  EXPECT_EQ(stream.host.calls[2].processedCount, 20000);
}

TEST(ProcessStream, AShortCallbackResultStillFiltersItsWholeBlock) {
  const auto input = Noise(40000, 11);
  std::vector<std::vector<float>> expected{input};
  {
    // The reference run has its own stream in its own scope, so the second run starts with no
    // history from it.
    OpenStreamFixture stream(1, 44100);
    BufferOver buffer(expected);
    Api().ProcessStream(&buffer.record, stream.settings.get());
  }
  OpenStreamFixture stream(1, 44100);
  stream.host.results = {100};
  std::vector<std::vector<float>> channels{input};
  BufferOver buffer(channels);
  EXPECT_EQ(Api().ProcessStream(&buffer.record, stream.settings.get()), 100);
  // All 16384 samples of the first block are filtered although only 100 were delivered. The
  // samples after it keep their input bits, because the short result ended the call.
  EXPECT_EQ(std::memcmp(channels[0].data(), expected[0].data(), 16384 * sizeof(float)), 0);
  EXPECT_EQ(std::memcmp(channels[0].data() + 16384, input.data() + 16384,
                        (40000 - 16384) * sizeof(float)),
            0);
}

TEST(ProcessStream, FiltersBuffersOfOneStreamAsOneSignal) {
  const auto left = Noise(50000, 12), right = Noise(50000, 13);
  std::vector<std::vector<float>> whole{left, right};
  {
    OpenStreamFixture stream(2, 48000, 0.5);
    BufferOver buffer(whole);
    ASSERT_EQ(Api().ProcessStream(&buffer.record, stream.settings.get()), 50000);
  }
  OpenStreamFixture stream(2, 48000, 0.5);
  std::vector<std::vector<float>> pieces{left, right};
  int32_t offset = 0;
  // The lengths add up to 50000, but the cuts fall at 1, 16384 and 32769, and the last two pieces
  // are themselves longer than a block. Block edges therefore differ from those of the whole run,
  // at 16384, 32768 and 49152, and equal bits show that no edge affects the filter.
  for (int32_t length : {1, 16383, 16385, 17231}) {
    std::vector<float*> pointers{pieces[0].data() + offset, pieces[1].data() + offset};
    StreamBuffer record{0, pointers.data(), pointers.data() + 2, pointers.data() + 2, length, 0, 0};
    ASSERT_EQ(Api().ProcessStream(&record, stream.settings.get()), length);
    offset += length;
  }
  ASSERT_EQ(offset, 50000);
  EXPECT_EQ(std::memcmp(pieces[0].data(), whole[0].data(), 50000 * sizeof(float)), 0);
  EXPECT_EQ(std::memcmp(pieces[1].data(), whole[1].data(), 50000 * sizeof(float)), 0);
}

TEST(ProcessStream, BufferWithoutChannelsStillCallsBack) {
  OpenStreamFixture stream(1, 44100);
  StreamBuffer record{};
  // The zeroed record has an empty channel range, but the count still decides the blocks: 16384
  // and 3616, hence two callbacks.
  record.sampleCount = 20000;
  EXPECT_EQ(Api().ProcessStream(&record, stream.settings.get()), 20000);
  EXPECT_EQ(stream.host.calls.size(), 2u);
}

TEST(ProcessStream, ACallbackThatThrowsEndsTheCallWithNothingDelivered) {
#ifdef _WIN32
  // The DLL and this program each link their own copy of the compiler's unwinder, and an
  // exception thrown by one cannot unwind the other's frames: it ends the program first.
  GTEST_SKIP() << "an exception cannot cross from the test program into the DLL";
#endif
  SettingsPtr settings = MakeSettings(1.0, 1000, 400);
  // What the callback throws: nothing, a standard exception, or something else.
  enum class Throws { kNothing, kStandard, kOther };
  Throws throws = Throws::kNothing;
  // The lambda captures nothing, so it converts to a plain function pointer. Its context is the
  // address of throws, and assigning that variable later changes the behaviour without registering
  // again.
  Api().SetStreamCallBack(
      [](void* context, StreamBuffer* buffer) -> int32_t {
        switch (*static_cast<Throws*>(context)) {
          case Throws::kStandard:
            throw std::runtime_error("host failure");
          case Throws::kOther:
            throw 7;
          case Throws::kNothing:
            break;
        }
        return buffer->sampleCount;
      },
      &throws, settings.get());
  const StreamFormat format = MakeFormat(1, 44100);
  ASSERT_EQ(Api().OpenStream(settings.get(), &format), 0);
  for (const Throws kind : {Throws::kStandard, Throws::kOther}) {
    throws = kind;
    // One count for each path: 100 goes to the callback in the host's own record, 40000 is cut
    // into blocks.
    for (int32_t count : {100, 40000}) {
      SCOPED_TRACE(testing::Message() << (kind == Throws::kOther ? "an int, " : "") << count);
      std::vector<std::vector<float>> channels{Noise(static_cast<std::size_t>(count), 16)};
      BufferOver buffer(channels);
      buffer.record.processedCount = 12345;
      EXPECT_EQ(Api().ProcessStream(&buffer.record, settings.get()), 0);
      // After a throw the call returns 0 but leaves the host's processedCount as it was.
      EXPECT_EQ(buffer.record.processedCount, 12345);
    }
  }
  // The stream goes on.
  throws = Throws::kNothing;
  std::vector<std::vector<float>> channels{Noise(100, 17)};
  BufferOver buffer(channels);
  EXPECT_EQ(Api().ProcessStream(&buffer.record, settings.get()), 100);
}

// Rows: what the header promises for each record; 10 s of noise is long enough for the
// unstable filters a negative bandwidth used to make to leave the float range.
TEST(ProcessStream, NoRecordMakesTheFilterUnstable) {
  struct Case {
    int32_t centre, width;
    // True when the output must be the input times the gain, bit for bit, with no filtering.
    bool passedThrough;
  };
  // All rows run at 44100 Hz. INT32_MAX passes through while INT32_MIN and -44100 are filtered, so
  // the size of the centre alone does not decide the bypass.
  const Case cases[] = {
      {1000, 0, true},   {1000, -1, true},     {1000, -5, true},        {1000, INT32_MIN, true},
      {0, 400, false},   {-1000, 400, false},  {INT32_MIN, 400, false}, {INT32_MAX, 400, true},
      {0, 18375, false}, {-44100, 400, false},
  };
  constexpr double kGain = 0.5;
  const auto input = Noise(441000, 18);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "centre " << c.centre << ", bandwidth " << c.width);
    const auto output = FilteredByAStream(input, 44100, kGain, c.centre, c.width);
    std::size_t changed = 0, unbounded = 0;
    for (std::size_t i = 0; i < input.size(); ++i) {
      const float scaled = static_cast<float>(static_cast<double>(input[i]) * kGain);
      if (std::memcmp(&output[i], &scaled, sizeof(float)) != 0) ++changed;
      // Written as a negated comparison so that a NaN, for which every ordered comparison is
      // false, is counted too.
      if (!(std::fabs(output[i]) <= 1.0f)) ++unbounded;
    }
    EXPECT_EQ(unbounded, 0u);
    if (c.passedThrough) {
      EXPECT_EQ(changed, 0u);
    } else {
      EXPECT_GT(changed, 0u);
    }
  }
}

// A negative centre frequency notches where its magnitude does.
TEST(ProcessStream, ANegativeCentreFiltersAsItsMagnitude) {
  const auto input = Noise(20000, 19);
  const auto positive = FilteredByAStream(input, 48000, 1.0, 2500, 300);
  const auto negative = FilteredByAStream(input, 48000, 1.0, -2500, 300);
  EXPECT_TRUE(SameBits(negative, positive));
}

// Covers the two missing halves separately: a callback on a stream that was never opened, then an
// open stream with no callback.
TEST(ProcessStream, WithoutAChainOrACallbackDoesNothing) {
  std::vector<std::vector<float>> channels{{0.5f, 0.5f}};
  BufferOver buffer(channels);

  ScriptedHost host;
  SettingsPtr closed = MakeSettings(1.0, 1000, 400);
  Api().SetStreamCallBack(&ScriptedHost::Callback, &host, closed.get());
  EXPECT_EQ(Api().ProcessStream(&buffer.record, closed.get()), 0);
  EXPECT_TRUE(host.calls.empty());

  // Gain 0 would turn the samples into silence if any processing ran, so finding 0.5 afterwards
  // shows the audio was left alone.
  SettingsPtr noCallback = MakeSettings(0.0, 1000, 400);
  const StreamFormat format = MakeFormat(1, 44100);
  Api().OpenStream(noCallback.get(), &format);
  EXPECT_EQ(Api().ProcessStream(&buffer.record, noCallback.get()), 0);
  EXPECT_EQ(buffer.record.processedCount, 0);
  EXPECT_EQ(channels[0], (std::vector<float>{0.5f, 0.5f}));
}

TEST(OpenStream, ReopeningRestartsTheHistoryAndCloseClearsTheChain) {
  const auto input = Noise(3000, 14);
  OpenStreamFixture stream(1, 44100);
  std::vector<std::vector<float>> first{input};
  BufferOver firstBuffer(first);
  Api().ProcessStream(&firstBuffer.record, stream.settings.get());

  const StreamFormat format = MakeFormat(1, 44100);
  EXPECT_EQ(Api().OpenStream(stream.settings.get(), &format), 0);  // over an open chain
  std::vector<std::vector<float>> second{input};
  BufferOver secondBuffer(second);
  Api().ProcessStream(&secondBuffer.record, stream.settings.get());
  // The same input gives the same bits only if the second OpenStream dropped the history left by
  // the first pass.
  EXPECT_EQ(std::memcmp(first[0].data(), second[0].data(), 3000 * sizeof(float)), 0);

  EXPECT_EQ(Api().CloseStream(stream.settings.get()), 1);
  EXPECT_EQ(stream.settings->volumeEffect, nullptr);
  EXPECT_EQ(stream.settings->bandRejectEffect, nullptr);
  // Closing again, with both effect pointers already null, still returns 1.
  EXPECT_EQ(Api().CloseStream(stream.settings.get()), 1);
}

TEST(OpenStream, KeepsTheValuesItWasOpenedWith) {
  const auto input = Noise(4000, 15);
  std::vector<std::vector<float>> expected{input}, actual{input};
  {
    OpenStreamFixture stream(1, 44100);
    BufferOver buffer(expected);
    Api().ProcessStream(&buffer.record, stream.settings.get());
  }
  OpenStreamFixture stream(1, 44100);
  // Changed after OpenStream and before any audio. The output must still match a stream whose
  // settings were left alone, so these edits take effect only through another OpenStream.
  stream.settings->dryOut = 0.1;
  stream.settings->cutOffFreq = 5000;
  BufferOver buffer(actual);
  Api().ProcessStream(&buffer.record, stream.settings.get());
  EXPECT_EQ(std::memcmp(actual[0].data(), expected[0].data(), 4000 * sizeof(float)), 0);
}

// Reads raw floats in the machine's own byte order. A file that cannot be opened gives an empty
// vector, which the caller's size check turns into a failure. Bytes at the end that do not fill a
// float are dropped.
std::vector<float> ReadFloats(const std::string& path) {
  std::vector<float> samples;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    float chunk[4096];
    std::size_t read;
    while ((read = std::fread(chunk, sizeof(float), 4096, file)) > 0)
      samples.insert(samples.end(), chunk, chunk + read);
    std::fclose(file);
  }
  return samples;
}

// SoX's band-reject effect (sox in.f32 out.f32 bandreject 1000 400b) is the same design,
// written by others; its output was made at build time.
TEST(ProcessStream, AgreesWithSoxBandreject) {
  const std::string dir = platform::ExecutableDirectory() + "/";
  std::vector<float> input = ReadFloats(dir + "sox_noise.f32");
  const std::vector<float> sox = ReadFloats(dir + "sox_bandreject_1000_400b.f32");
  // 88200 samples are 2 s at 44100 Hz. Checking both sizes first keeps the comparison loop within
  // both vectors.
  ASSERT_EQ(input.size(), 88200u);
  ASSERT_EQ(sox.size(), input.size());

  const auto output = FilteredByAStream(input, 44100, 1.0, 1000, 400);
  double worst = 0.0;
  for (std::size_t i = 0; i < sox.size(); ++i)
    worst = std::fmax(worst, std::fabs(output[i] - sox[i]));
  // Floats between 0.5 and 1 lie about 6e-8 apart, so a sample of that size may differ from SoX's
  // by one step but not by two.
  EXPECT_LT(worst, 1e-7);
}

}  // namespace
