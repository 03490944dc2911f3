// Cost of the LV2 plug-in's run per sample (items/s are frames per second, each frame one
// sample of every channel), against the library's ProcessStream on blocks of the same length.
// Both run the same effect chain in place over noise at 48000 Hz with a gain of 1, so the
// samples stay far from subnormals however often a block is filtered again.
#include <benchmark/benchmark.h>
#include <lv2/core/lv2.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bandreject/bandreject.h"
#include "bench/BenchPlugin.h"
#include "platform/loader/DynamicLibrary.h"

namespace {

constexpr double kSampleRate = 48000;

std::vector<std::vector<float>> Noise(std::size_t channels, std::size_t frames) {
  std::vector<std::vector<float>> noise(channels, std::vector<float>(frames));
  uint32_t state = 12345;
  for (auto& channel : noise) {
    for (float& s : channel) {
      state = state * 1664525u + 1013904223u;
      s = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
    }
  }
  return noise;
}

std::unique_ptr<platform::CDynamicLibrary> Open(const std::string& relativePath) {
  std::string error;
  return platform::CDynamicLibrary::Open(platform::ExecutableDirectory() + "/" + relativePath,
                                         error);
}

const LV2_Descriptor* Lv2Plugin(std::size_t channels) {
  static const auto module = Open("../lv2/bandreject.lv2/bandreject.so");
  if (!module) return nullptr;
  auto entry = reinterpret_cast<LV2_Descriptor_Function>(module->Symbol("lv2_descriptor"));
  const char* uri = channels == 1 ? "urn:bandreject:lv2:mono" : "urn:bandreject:lv2:stereo";
  for (uint32_t i = 0; const LV2_Descriptor* d = entry(i); ++i) {
    if (std::strcmp(d->URI, uri) == 0) return d;
  }
  return nullptr;
}

// Args: channels, frames per run, 1 for in place (0: separate output buffers). A centre step
// other than 0 moves the centre frequency between 1000 Hz and 1000 Hz + step at every run, so
// the filter glides all the time: by 1 Hz, as fine automation does, or by 2000 Hz, retuned at
// every step of the glide.
void BM_Lv2Run(benchmark::State& state, float centreStep) {
  const auto channels = static_cast<std::size_t>(state.range(0));
  const auto frames = static_cast<uint32_t>(state.range(1));
  const bool inPlace = state.range(2) != 0;
  const LV2_Descriptor* plugin = Lv2Plugin(channels);
  if (plugin == nullptr) {
    state.SkipWithError("cannot load the LV2 plug-in");
    return;
  }
  auto inputs = Noise(channels, frames);
  auto outputs = Noise(channels, frames);
  const LV2_Feature* const features[] = {nullptr};
  LV2_Handle instance = plugin->instantiate(plugin, kSampleRate, "", features);
  float controls[3] = {1000.0f, 400.0f, 1.0f};
  for (uint32_t p = 0; p < 3; ++p) plugin->connect_port(instance, p, &controls[p]);
  for (std::size_t c = 0; c < channels; ++c) {
    plugin->connect_port(instance, static_cast<uint32_t>(3 + c), inputs[c].data());
    plugin->connect_port(instance, static_cast<uint32_t>(3 + channels + c),
                         inPlace ? inputs[c].data() : outputs[c].data());
  }
  plugin->activate(instance);
  for (auto _ : state) {
    if (centreStep != 0.0f) controls[0] = controls[0] == 1000.0f ? 1000.0f + centreStep : 1000.0f;
    plugin->run(instance, frames);
    benchmark::ClobberMemory();
  }
  plugin->cleanup(instance);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * frames);
}

int32_t BANDREJECT_CALL DeliverAll(void*, StreamBuffer* block) { return block->sampleCount; }

// Args: channels, frames per ProcessStream call.
void BM_ProcessStreamBlocks(benchmark::State& state) {
  const auto channels = static_cast<std::size_t>(state.range(0));
  const auto frames = static_cast<int32_t>(state.range(1));
  const CPluginExports* plugin = PluginOrSkip(state);
  if (plugin == nullptr) return;
  const CPluginExports& api = *plugin;

  auto samples = Noise(channels, static_cast<std::size_t>(frames));
  std::vector<float*> pointers;
  for (auto& channel : samples) pointers.push_back(channel.data());
  StreamBuffer buffer{0,
                      pointers.data(),
                      pointers.data() + pointers.size(),
                      pointers.data() + pointers.size(),
                      frames,
                      0,
                      0};
  PluginSettings image{};
  image.dryOut = image.volume2 = 1.0;
  image.cutOffFreq = 1000;
  image.bandWidth = 400;
  PluginSettings* settings = nullptr;
  api.CopySettings(&settings, &image);
  api.SetStreamCallBack(DeliverAll, nullptr, settings);
  StreamFormat format{};
  format.nChannels = static_cast<uint16_t>(channels);
  format.nSamplesPerSec = static_cast<uint32_t>(kSampleRate);
  api.OpenStream(settings, &format);
  for (auto _ : state) {
    benchmark::DoNotOptimize(api.ProcessStream(&buffer, settings));
    benchmark::ClobberMemory();
  }
  api.Free(settings);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * frames);
}

BENCHMARK_CAPTURE(BM_Lv2Run, constant, 0.0f)
    ->ArgNames({"channels", "frames", "in_place"})
    ->ArgsProduct({{1, 2}, {64, 512, 4000, 4096}, {1, 0}});
BENCHMARK_CAPTURE(BM_Lv2Run, automated, 1.0f)
    ->ArgNames({"channels", "frames", "in_place"})
    ->ArgsProduct({{1, 2}, {64, 512}, {1}});
BENCHMARK_CAPTURE(BM_Lv2Run, jumping, 2000.0f)
    ->ArgNames({"channels", "frames", "in_place"})
    ->ArgsProduct({{1, 2}, {64, 512}, {1}});
BENCHMARK(BM_ProcessStreamBlocks)
    ->ArgNames({"channels", "frames"})
    ->ArgsProduct({{1, 2}, {64, 512, 4096}});

}  // namespace

BENCHMARK_MAIN();
