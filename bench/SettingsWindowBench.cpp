// The cost of one accepted edit in the settings window, through the loaded library over the X11
// window layer: the record written, the host notified, the response measured and the chart
// (and the moved slider) repainted on the X server. Needs a display (DISPLAY; Xvfb serves).
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "bandreject/bandreject.h"
#include "bench/BenchPlugin.h"
#include "platform/windows/X11Host.h"
#include "res/ResourceIds.h"

namespace {

void BM_AcceptedEdit(benchmark::State& state) {
  const CPluginExports* plugin = PluginOrSkip(state);
  if (plugin == nullptr) return;
  const CPluginExports& api = *plugin;
  if (!platform::x11::DisplayAvailable()) {
    state.SkipWithError("no X display (set DISPLAY, or run under xvfb-run)");
    return;
  }

  PluginSettings image{};
  image.dryOut = 1.0;
  image.cutOffFreq = 1000;
  image.bandWidth = 400;
  PluginSettings* settings = nullptr;
  api.CopySettings(&settings, &image);

  // The host's window, on a connection of its own as another program's would be.
  xcb_connection_t* host = xcb_connect(nullptr, nullptr);
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(host)).data;
  const xcb_window_t parent = xcb_generate_id(host);
  xcb_create_window(host, XCB_COPY_FROM_PARENT, parent, screen->root, 0, 0, 640, 300, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
  xcb_map_window(host, parent);
  std::free(xcb_get_input_focus_reply(host, xcb_get_input_focus(host), nullptr));

  HWND window =
      api.CreateSettingsWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(parent)), settings);
  platform::ShowWindow(window, true);
  platform::x11::SyncAndDispatch();
  HWND edit = platform::GetDlgItem(window, IDC_CENTER_EDIT);
  const platform::WindowText texts[2] = {BANDREJECT_TEXT("1001"), BANDREJECT_TEXT("1000")};

  int64_t notifications = 0;
  int turn = 0;
  for (auto _ : state) {
    platform::WriteWindowText(edit, texts[turn]);
    turn ^= 1;
    // The painting reaches the server: the round trip returns once it has drawn it.
    platform::x11::SyncAndDispatch();
    std::free(xcb_get_input_focus_reply(host, xcb_get_input_focus(host), nullptr));
    while (xcb_generic_event_t* event = xcb_poll_for_event(host)) {
      notifications += (event->response_type & 0x7F) == XCB_CLIENT_MESSAGE;
      std::free(event);
    }
  }
  state.counters["notifications/edit"] =
      static_cast<double>(notifications) / static_cast<double>(state.iterations());
  if (settings->cutOffFreq != 1000 && settings->cutOffFreq != 1001) state.SkipWithError("no edit");

  platform::DestroyWindow(window);
  xcb_disconnect(host);
  api.Free(settings);
}
BENCHMARK(BM_AcceptedEdit)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
