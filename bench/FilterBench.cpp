// Throughput of the band-reject filter alone and of the whole ProcessStream path, in samples
// per second per channel (items/s).
#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bandreject/bandreject.h"
#include "bench/BenchPlugin.h"
#include "effects/BandRejectEffect.h"
#include "effects/kernels/BandRejectKernels.h"
#include "effects/kernels/Processor.h"

namespace {

constexpr uint32_t kSampleRate = 48000;
constexpr std::size_t kFrames = 1 << 20;
// Buffer lengths by a benchmark argument: 1M frames, a minute of sound, or one block of the
// stream path, which fits in the core's own cache.
std::size_t FramesOf(int64_t length) {
  const std::size_t frames[] = {kFrames, 60 * kSampleRate, 16384};
  return frames[length];
}
constexpr double kGain = 0.8;

enum class Signal { Noise, SilenceAfterTone };

std::vector<std::vector<float>> MakeChannels(std::size_t channelCount, Signal signal,
                                             std::size_t frames = kFrames) {
  std::vector<std::vector<float>> channels(channelCount, std::vector<float>(frames));
  uint32_t state = 12345;
  for (std::size_t c = 0; c < channelCount; ++c) {
    for (std::size_t i = 0; i < frames; ++i) {
      if (signal == Signal::Noise) {
        state = state * 1664525u + 1013904223u;
        channels[c][i] = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
      } else {
        // A tenth of a second of tone, then silence: the history decays towards subnormals.
        channels[c][i] = i < kSampleRate / 10
                             ? static_cast<float>(std::sin(2.0 * 3.141592653589793 * 1000.0 *
                                                           static_cast<double>(i) / kSampleRate))
                             : 0.0f;
      }
    }
  }
  return channels;
}

StreamBuffer RecordOver(std::vector<std::vector<float>>& channels, std::vector<float*>& pointers) {
  pointers.clear();
  for (auto& channel : channels) pointers.push_back(channel.data());
  return StreamBuffer{0,
                      pointers.data(),
                      pointers.data() + pointers.size(),
                      pointers.data() + pointers.size(),
                      static_cast<int32_t>(channels.front().size()),
                      0,
                      0};
}

StreamFormat FormatFor(std::size_t channelCount) {
  StreamFormat format{};
  format.nChannels = static_cast<uint16_t>(channelCount);
  format.nSamplesPerSec = kSampleRate;
  return format;
}

// The filter effect as the chain runs it, on the kernels selected for this processor (the
// label names them).
void BM_Filter(benchmark::State& state, Signal signal) {
  const auto channelCount = static_cast<std::size_t>(state.range(0));
  auto channels = MakeChannels(channelCount, signal);
  const auto pristine = channels;
  std::vector<float*> pointers;
  const StreamBuffer record = RecordOver(channels, pointers);
  CEffectBWBandReject filter;
  const StreamFormat format = FormatFor(channelCount);
  for (auto _ : state) {
    state.PauseTiming();
    channels = pristine;
    filter.SetFormat(&format);
    state.ResumeTiming();
    filter.ProcessBlock(record);
    benchmark::ClobberMemory();
  }
  state.SetLabel(SelectedBandRejectKernels().name);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFrames));
}

// One kernel set forced, over noise: the paths side by side on one machine. Arguments: the
// set's index (0 is the straightforward loop), the channel count, and 1 to apply the gain in
// the same pass.
void BM_Kernels(benchmark::State& state) {
  const auto setIndex = static_cast<std::size_t>(state.range(0));
  if (setIndex >= BandRejectKernelSetCount()) {
    state.SkipWithError("kernel set not in this build");
    return;
  }
  const BandRejectKernelSet& set = BandRejectKernelSetAt(setIndex);
  const auto channelCount = static_cast<std::size_t>(state.range(1));
  auto channels = MakeChannels(channelCount, Signal::Noise);
  const auto pristine = channels;
  std::vector<float*> pointers;
  RecordOver(channels, pointers);
  CEffectBWBandReject filter;
  const StreamFormat format = FormatFor(channelCount);
  filter.SetFormat(&format);
  double inputHistory[4 * CEffectBWBandReject::kMaxChannels] = {};
  double outputHistory[4 * CEffectBWBandReject::kMaxChannels] = {};
  const BandRejectRun run{pointers.data(),       channelCount, static_cast<uint32_t>(kFrames),
                          filter.coefficients(), inputHistory, outputHistory,
                          state.range(2) != 0,   0.8};
  for (auto _ : state) {
    state.PauseTiming();
    channels = pristine;
    state.ResumeTiming();
    RunBandRejectKernels(set, run);
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::string(set.name) + (run.scaled ? " with gain" : ""));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFrames));
}

// The yardstick for eight channels: the filter and the gain on fresh history, written so that
// the loop's state fits the sixteen AVX registers. Each group of four channels is transposed four
// by four, so that one register holds one sample of four channels; both groups' histories stay
// in registers, with the filter's three distinct coefficients (a2 = a0 and b1 = a1) and the
// gain: four broadcast constants. The gain follows each step: the output rounded to float,
// widened, multiplied by the gain in double and rounded again, then stored.
struct YardstickQuad {
  __m256d x1, x2, y1, y2;
};
struct YardstickConstants {
  __m256d a0, a1, b2, gain;
};

__attribute__((target("avx"), always_inline)) inline __m128 YardstickStep(
    YardstickQuad& h, const YardstickConstants& k, __m128 sample) {
  const __m256d x0 = _mm256_cvtps_pd(sample);
  const __m256d sum = _mm256_add_pd(
      _mm256_add_pd(_mm256_mul_pd(x0, k.a0), _mm256_mul_pd(h.x1, k.a1)), _mm256_mul_pd(h.x2, k.a0));
  const __m256d y =
      _mm256_sub_pd(_mm256_sub_pd(sum, _mm256_mul_pd(h.y1, k.a1)), _mm256_mul_pd(h.y2, k.b2));
  h.x2 = h.x1;
  h.x1 = x0;
  h.y2 = h.y1;
  h.y1 = y;
  return _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_cvtpd_ps(y)), k.gain));
}

// One sample of four channels.
__attribute__((target("avx"), always_inline)) inline void YardstickOne(
    float* const* c, uint32_t n, YardstickQuad& h, const YardstickConstants& k) {
  alignas(16) float lanes[4];
  _mm_store_ps(lanes, YardstickStep(h, k, _mm_set_ps(c[3][n], c[2][n], c[1][n], c[0][n])));
  for (int j = 0; j < 4; ++j) c[j][n] = lanes[j];
}

__attribute__((target("avx"))) void YardstickOctet(float* const* channels, uint32_t sampleCount,
                                                   const BandRejectCoefficients& coefficients,
                                                   double gain) {
  const YardstickConstants k{_mm256_set1_pd(coefficients.a0), _mm256_set1_pd(coefficients.a1),
                             _mm256_set1_pd(coefficients.b2), _mm256_set1_pd(gain)};
  const __m256d zero = _mm256_setzero_pd();
  YardstickQuad low{zero, zero, zero, zero}, high{zero, zero, zero, zero};
  uint32_t n = 0;
  for (; n + 4 <= sampleCount; n += 4) {
    float* const* c = channels;
    __m128 l0 = _mm_loadu_ps(c[0] + n), l1 = _mm_loadu_ps(c[1] + n);
    __m128 l2 = _mm_loadu_ps(c[2] + n), l3 = _mm_loadu_ps(c[3] + n);
    __m128 h0 = _mm_loadu_ps(c[4] + n), h1 = _mm_loadu_ps(c[5] + n);
    __m128 h2 = _mm_loadu_ps(c[6] + n), h3 = _mm_loadu_ps(c[7] + n);
    _MM_TRANSPOSE4_PS(l0, l1, l2, l3);
    _MM_TRANSPOSE4_PS(h0, h1, h2, h3);
    l0 = YardstickStep(low, k, l0);
    h0 = YardstickStep(high, k, h0);
    l1 = YardstickStep(low, k, l1);
    h1 = YardstickStep(high, k, h1);
    l2 = YardstickStep(low, k, l2);
    h2 = YardstickStep(high, k, h2);
    l3 = YardstickStep(low, k, l3);
    h3 = YardstickStep(high, k, h3);
    _MM_TRANSPOSE4_PS(l0, l1, l2, l3);
    _MM_TRANSPOSE4_PS(h0, h1, h2, h3);
    _mm_storeu_ps(c[0] + n, l0);
    _mm_storeu_ps(c[1] + n, l1);
    _mm_storeu_ps(c[2] + n, l2);
    _mm_storeu_ps(c[3] + n, l3);
    _mm_storeu_ps(c[4] + n, h0);
    _mm_storeu_ps(c[5] + n, h1);
    _mm_storeu_ps(c[6] + n, h2);
    _mm_storeu_ps(c[7] + n, h3);
  }
  for (; n < sampleCount; ++n) {
    YardstickOne(channels, n, low, k);
    YardstickOne(channels + 4, n, high, k);
  }
}

BandRejectCoefficients DefaultCoefficients(std::size_t channelCount) {
  CEffectBWBandReject filter;
  const StreamFormat format = FormatFor(channelCount);
  filter.SetFormat(&format);
  return filter.coefficients();
}

// The yardstick over a minute of eight channels of noise, after a check that it gives the
// straightforward loop's bits.
void BM_YardstickOctet(benchmark::State& state) {
  if (!ProcessorRunsAvx()) {
    state.SkipWithError("no AVX on this processor");
    return;
  }
  const BandRejectCoefficients k = DefaultCoefficients(8);
  const std::size_t frames = FramesOf(state.range(0));
  auto channels = MakeChannels(8, Signal::Noise, frames);
  const auto pristine = channels;
  std::vector<float*> pointers;
  RecordOver(channels, pointers);

  auto expected = channels;
  std::vector<float*> expectedPointers;
  RecordOver(expected, expectedPointers);
  double inputHistory[4 * 8] = {}, outputHistory[4 * 8] = {};
  FilterChannelsReference(BandRejectRun{expectedPointers.data(), 8, static_cast<uint32_t>(frames),
                                        k, inputHistory, outputHistory, true, kGain});
  YardstickOctet(pointers.data(), static_cast<uint32_t>(frames), k, kGain);
  for (std::size_t c = 0; c < 8; ++c) {
    if (std::memcmp(channels[c].data(), expected[c].data(), frames * sizeof(float)) != 0) {
      state.SkipWithError("the yardstick differs from the straightforward loop");
      return;
    }
  }

  for (auto _ : state) {
    state.PauseTiming();
    channels = pristine;
    state.ResumeTiming();
    YardstickOctet(pointers.data(), static_cast<uint32_t>(frames), k, kGain);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(frames));
}

int32_t BANDREJECT_CALL DeliverWholeBlock(void*, StreamBuffer* block) { return block->sampleCount; }

// The library as a host drives it: loaded at run time, block splitting, callback, both effects.
void BM_ProcessStream(benchmark::State& state, Signal signal) {
  const CPluginExports* plugin = PluginOrSkip(state);
  if (plugin == nullptr) return;
  const CPluginExports& api = *plugin;
  const auto channelCount = static_cast<std::size_t>(state.range(0));
  const std::size_t frames = FramesOf(state.range(1));
  auto channels = MakeChannels(channelCount, signal, frames);
  const auto pristine = channels;
  std::vector<float*> pointers;
  StreamBuffer record = RecordOver(channels, pointers);

  PluginSettings image{};
  image.dryOut = image.volume2 = kGain;
  image.cutOffFreq = 1000;
  image.bandWidth = 400;
  PluginSettings* settings = nullptr;
  api.CopySettings(&settings, &image);
  api.SetStreamCallBack(DeliverWholeBlock, nullptr, settings);
  const StreamFormat format = FormatFor(channelCount);
  for (auto _ : state) {
    state.PauseTiming();
    channels = pristine;
    api.OpenStream(settings, &format);
    state.ResumeTiming();
    benchmark::DoNotOptimize(api.ProcessStream(&record, settings));
    benchmark::ClobberMemory();
  }
  api.Free(settings);
  state.SetLabel(SelectedBandRejectKernels().name);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(frames));
}

BENCHMARK_CAPTURE(BM_Filter, noise, Signal::Noise)
    ->DenseRange(1, 10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Filter, silence_after_tone, Signal::SilenceAfterTone)
    ->Arg(1)
    ->Arg(2)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Kernels)
    ->ArgsProduct({{0, 1, 2}, {1, 2, 4, 8}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
// Arguments: the channel count and the length (FramesOf).
BENCHMARK_CAPTURE(BM_ProcessStream, noise, Signal::Noise)
    ->ArgsProduct({{1, 2, 4, 8}, {0}})
    ->Args({8, 1})
    ->Args({8, 2})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProcessStream, silence_after_tone, Signal::SilenceAfterTone)
    ->ArgsProduct({{1, 2, 8}, {0}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YardstickOctet)->DenseRange(1, 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
