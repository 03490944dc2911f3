// The response chart's work after each accepted change in the settings window: one
// measurement, and one repaint of the chart at its size in the window.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "effects/EffectChain.h"
#include "platform/drawing/RasterImage.h"
#include "response/ResponseMeasurement.h"
#include "response/ToneSine.h"
#include "ui/ChartWnd.h"

namespace {

// The chart's rectangle, 153 x 119 dialog units, at the usual dialog font.
constexpr int kChartWidth = 230;
constexpr int kChartHeight = 194;

PluginSettings Defaults() {
  PluginSettings settings{};
  settings.dryOut = 32767.5 / 32767.0;
  settings.cutOffFreq = 1000;
  settings.bandWidth = 400;
  return settings;
}

void BM_MeasureResponse(benchmark::State& state) {
  const PluginSettings settings = Defaults();
  CPrivateChain chain;
  CGraphContainer graph;
  for (auto _ : state) {
    MeasureResponse(settings, chain.Chain(), graph);
    benchmark::DoNotOptimize(graph.response.GetAt(0));
  }
  state.SetItemsProcessed(state.iterations() * 101 * 4000);
}
BENCHMARK(BM_MeasureResponse)->Unit(benchmark::kMillisecond);

// What the first measurement in a process adds: making the sweep's 101 tones.
void BM_MakeToneSweep(benchmark::State& state) {
  std::vector<float> tones(101 * 4000);
  const double ratio = std::pow(10.0, 0.03);
  for (auto _ : state) {
    std::size_t t = 0;
    for (double f = 20.0; f < 21000.0; f = ratio * f, ++t) {
      FillToneSine(&tones[t * 4000], 4000, f, 44100.0);
    }
    benchmark::DoNotOptimize(tones.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 101 * 4000);
}
BENCHMARK(BM_MakeToneSweep)->Unit(benchmark::kMillisecond);

void BM_RepaintChart(benchmark::State& state) {
  const PluginSettings settings = Defaults();
  CPrivateChain chain;
  CGraphContainer graph;
  MeasureResponse(settings, chain.Chain(), graph);
  CChartWnd chart;
  chart.AttachGraph(&graph);
  CRasterImage window(kChartWidth, kChartHeight);
  for (auto _ : state) {
    benchmark::DoNotOptimize(chart.OnEraseBkgnd(window.Context(), kChartWidth, kChartHeight));
  }
}
BENCHMARK(BM_RepaintChart)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
