// The cost of one accepted edit in the settings window, through the loaded library over the
// in-memory window system: the record written, the host notified, the response measured and
// the chart (and the moved slider) repainted.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "bandreject/bandreject.h"
#include "bench/BenchPlugin.h"
#include "platform/linux/MemoryWindows.h"
#include "res/ResourceIds.h"

namespace {

void BM_AcceptedEdit(benchmark::State& state) {
  const CPluginExports* plugin = PluginOrSkip(state);
  if (plugin == nullptr) return;
  const CPluginExports& api = *plugin;

  PluginSettings image{};
  image.dryOut = 1.0;
  image.cutOffFreq = 1000;
  image.bandWidth = 400;
  PluginSettings* settings = nullptr;
  api.CopySettings(&settings, &image);

  HWND host = platform::memory::CreateTopLevelWindow(640, 300);
  HWND window = api.CreateSettingsWindow(host, settings);
  platform::ShowWindow(window, true);
  platform::memory::PaintInvalidWindows();
  HWND edit = platform::GetDlgItem(window, IDC_CENTER_EDIT);
  const platform::WindowText texts[2] = {BANDREJECT_TEXT("1001"), BANDREJECT_TEXT("1000")};

  int64_t notifications = 0;
  int turn = 0;
  for (auto _ : state) {
    platform::WriteWindowText(edit, texts[turn]);
    turn ^= 1;
    platform::memory::PostedMessage message;
    while (platform::memory::PeekPostedMessage(message)) ++notifications;
    platform::memory::PaintInvalidWindows();
  }
  state.counters["notifications/edit"] =
      static_cast<double>(notifications) / static_cast<double>(state.iterations());
  if (settings->cutOffFreq != 1000 && settings->cutOffFreq != 1001) state.SkipWithError("no edit");

  platform::DestroyWindow(host);
  api.Free(settings);
}
BENCHMARK(BM_AcceptedEdit)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
