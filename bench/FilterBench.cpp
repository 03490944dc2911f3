// Throughput of the band-reject filter alone and of the whole ProcessStream path, in samples
// per second per channel (items/s).
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bandreject/bandreject.h"
#include "bench/BenchPlugin.h"
#include "effects/BandRejectEffect.h"
#include "effects/kernels/BandRejectKernels.h"

namespace {

constexpr uint32_t kSampleRate = 48000;
constexpr std::size_t kFrames = 1 << 20;

enum class Signal { Noise, SilenceAfterTone };

std::vector<std::vector<float>> MakeChannels(std::size_t channelCount, Signal signal) {
  std::vector<std::vector<float>> channels(channelCount, std::vector<float>(kFrames));
  uint32_t state = 12345;
  for (std::size_t c = 0; c < channelCount; ++c) {
    for (std::size_t i = 0; i < kFrames; ++i) {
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
                      static_cast<int32_t>(kFrames),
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

int32_t BANDREJECT_CALL DeliverWholeBlock(void*, StreamBuffer* block) { return block->sampleCount; }

// The library as a host drives it: loaded at run time, block splitting, callback, both effects.
void BM_ProcessStream(benchmark::State& state, Signal signal) {
  const CPluginExports* plugin = PluginOrSkip(state);
  if (plugin == nullptr) return;
  const CPluginExports& api = *plugin;
  const auto channelCount = static_cast<std::size_t>(state.range(0));
  auto channels = MakeChannels(channelCount, signal);
  const auto pristine = channels;
  std::vector<float*> pointers;
  StreamBuffer record = RecordOver(channels, pointers);

  PluginSettings image{};
  image.dryOut = image.volume2 = 0.8;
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
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFrames));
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
BENCHMARK_CAPTURE(BM_ProcessStream, noise, Signal::Noise)
    ->Arg(1)
    ->Arg(2)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProcessStream, silence_after_tone, Signal::SilenceAfterTone)
    ->Arg(1)
    ->Arg(2)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
