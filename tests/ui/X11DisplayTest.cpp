// The X11 window layer and its display: the dialog font's base units and everything the window
// draws follow the server's resolution setting (Xft.dpi), a signal or a host's stop ends a
// message box, a box over a host's window under a window manager is transient for that window,
// a host that knows only the C interface shows and runs the window, and a display that goes
// away leaves the host's process running.
// Linux only; each case needs a server of its own, so the program runs one case a time, as
// its test names say (tests/ui/CMakeLists.txt).
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "bandreject/x11.h"
#include "platform/drawing/RasterImage.h"
#include "platform/loader/DynamicLibrary.h"
#include "platform/windows/X11Host.h"
#include "res/ResourceIds.h"
#include "tests/support/HostWindow.h"
#include "tests/support/PluginApi.h"
#include "tests/support/linux/UserInput.h"
#include "ui/ChartWnd.h"

namespace {

// Sets the root window's resource database, as xrdb does, before the layer first connects.
void SetServerResources(const std::string& resources) {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  ASSERT_EQ(xcb_connection_has_error(connection), 0);
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, screen->root, XCB_ATOM_RESOURCE_MANAGER,
                      XCB_ATOM_STRING, 8, static_cast<uint32_t>(resources.size()),
                      resources.data());
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  xcb_disconnect(connection);
}

TEST(X11Display, BaseUnitsFollowTheServersResolutionAboveNinetySixDotsPerInch) {
  SetServerResources("Xft.antialias:\t1\nXft.dpi:\t144\n");
  // 7 and 13 pixels at 96 dots per inch, half as much again at 144.
  EXPECT_EQ(platform::x11::BaseUnitX(), 11);
  EXPECT_EQ(platform::x11::BaseUnitY(), 20);
  CHostWindow host;
  SettingsPtr settings = MakeSettings(1.0, 1000, 400);
  HWND window = PluginApi::Get().CreateSettingsWindow(host.Handle(), settings.get());
  ASSERT_NE(window, nullptr);
  // 317 x 122 dialog units.
  const platform::WindowRect client = platform::GetClientRect(window);
  EXPECT_EQ(client.right, 872);
  EXPECT_EQ(client.bottom, 305);
  platform::DestroyWindow(window);
}

// The rows from top to bottom and columns from left to right that hold dark pixels inside the
// rectangle [left, right) x [top, bottom) of a picture: what the text there measures.
struct Ink {
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

template <typename Picture>
Ink InkIn(const Picture& picture, int left, int top, int right, int bottom) {
  Ink ink;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      if ((picture.Pixel(x, y) & 0xFF) >= 0x80) continue;  // light: not ink
      ink = {std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1),
             std::max(ink.bottom, y + 1)};
    }
  }
  return ink;
}

// The run of pixels other than the dialog's face down a column, from the first one.
int RunDown(const WindowPicture& picture, int x, int y0, int y1, uint32_t face) {
  int first = -1;
  for (int y = y0; y < y1; ++y) {
    if (picture.Pixel(x, y) == face) {
      if (first >= 0) return y - first;
    } else if (first < 0) {
      first = y;
    }
  }
  return first < 0 ? 0 : y1 - first;
}

TEST(X11Display, EverythingTheSettingsWindowDrawsScalesWithTheResolution) {
  SetServerResources("Xft.dpi:\t192\n");
  CHostWindow host(1200, 500);
  SettingsPtr settings = MakeSettings(1.0, 1000, 400);
  HWND window = PluginApi::Get().CreateSettingsWindow(host.Handle(), settings.get());
  ASSERT_NE(window, nullptr);
  platform::ShowWindow(window, true);
  for (int i = 0; i < 5; ++i) platform::x11::SyncAndDispatch();

  // The chart at 96 dots per inch, drawn off screen at half the size it has on this screen.
  const WindowPicture chart = CaptureWindow(platform::GetDlgItem(window, IDC_CHART));
  ASSERT_GT(chart.width, 0);
  const int width = chart.width / 2;
  const int height = chart.height / 2;
  CGraphContainer graph;
  CChartWnd reference;
  reference.AttachGraph(&graph);
  CRasterImage image(width, height);
  reference.OnEraseBkgnd(image.Context(), width, height);

  // "dB" at the top left, left of the vertical axis' arrowhead; the x axis' numbers along the
  // bottom, under its ticks.
  const Ink decibels = InkIn(image, 3, 2, 24, 20);
  const Ink decibelsShown = InkIn(chart, 6, 4, 48, 40);
  ASSERT_GT(decibels.Height(), 4);
  EXPECT_NEAR(decibelsShown.Height(), 2 * decibels.Height(), 2);
  const Ink numbers = InkIn(image, CChartWnd::kAxisLeft, height - 19, width - 10, height - 1);
  const Ink numbersShown =
      InkIn(chart, 2 * CChartWnd::kAxisLeft, 2 * (height - 19), chart.width - 20, chart.height - 2);
  ASSERT_GT(numbers.Height(), 4);
  EXPECT_NEAR(numbersShown.Height(), 2 * numbers.Height(), 2);

  // The sliders' thumbs, 11 pixels long and 18 wide at 96 dots per inch, and the channel, 4 wide.
  const WindowPicture slider = CaptureWindow(platform::GetDlgItem(window, IDC_DRY_SLIDER));
  ASSERT_GT(slider.width, 0);
  // Inside the dotted frame of the focus.
  const uint32_t face = slider.Pixel(1, 1);
  EXPECT_EQ(RunDown(slider, 40, 2, slider.height - 2, face), 22) << "the thumb's length";
  int across = 0;
  for (int x = 2; x < slider.width - 2; ++x) across += slider.Pixel(x, 2 * 8 + 11) != face;
  EXPECT_EQ(across, 36) << "the thumb's width, at the top position";
  int channel = 0;
  for (int x = 2; x < slider.width - 2; ++x) channel += slider.Pixel(x, slider.height - 20) != face;
  EXPECT_EQ(channel, 8) << "the channel's width near the bottom";
  platform::DestroyWindow(window);
}

TEST(X11Display, AtTwiceTheResolutionTheChartMeasuresAndTakesThePointerInPixelsOf96Dpi) {
  SetServerResources("Xft.dpi:\t192\n");
  CHostWindow host(600, 500);
  // The curve and the chart of the chart window's own tests, at twice its size on this screen.
  CGraphContainer graph;
  for (int i = 0; i <= 100; ++i) {
    const double t = i / 100.0;
    graph.response.Add(DPoint{2.30103 + 3.0 * t, -3.6 * 4.0 * t * (1.0 - t), 0.0});
  }
  CChartWnd chart;
  chart.AttachGraph(&graph);
  ASSERT_TRUE(chart.CreateChild(host.Handle(), 32215, {20, 20, 20 + 460, 20 + 388}));
  chart.ShowWindow(true);
  host.Pump();
  EXPECT_EQ(chart.GetClientRect().right, 230);
  EXPECT_EQ(chart.GetClientRect().bottom, 194);
  ASSERT_EQ(chart.xScale, 37.0);
  ASSERT_EQ(chart.yScale, 27.0);
  // The drag from (80, 100) to (150, 130) of the 96-dpi chart, in this screen's pixels.
  user_input::Drag(chart.GetSafeHwnd(), 160, 200, 300, 260);
  host.Pump();
  EXPECT_EQ(chart.xLow, 3);
  EXPECT_EQ(chart.xHigh, 6);
  EXPECT_EQ(chart.yLow, -3);
  EXPECT_EQ(chart.yHigh, -1);
}

volatile std::sig_atomic_t alarmed = 0;
void OnAlarm(int) { alarmed = 1; }

TEST(X11Display, ASignalOrTheHostsStopEndsAMessageBoxSoThatTheHostCanAct) {
  CHostWindow host;
  SettingsPtr settings = MakeSettings(1.0, 1000, 400);
  HWND window = PluginApi::Get().CreateSettingsWindow(host.Handle(), settings.get());
  ASSERT_NE(window, nullptr);
  platform::ShowWindow(window, true);
  platform::x11::SyncAndDispatch();
  // Text that is no number, read back when a slider moves: the window shows a message box and
  // waits inside DispatchWindowEvents until it is answered. Nobody answers it here.
  const auto showBox = [&] {
    platform::WriteWindowText(platform::GetDlgItem(window, IDC_CENTER_EDIT),
                              BANDREJECT_TEXT("abc"));
    platform::PostToWindow(window, WM_VSCROLL, TB_ENDTRACK,
                           reinterpret_cast<LPARAM>(platform::GetDlgItem(window, IDC_DRY_SLIDER)));
    return DispatchWindowEvents();
  };

  // The host's own handler, as a host installs it, without SA_RESTART or with it.
  for (const int flags : {0, SA_RESTART}) {
    struct sigaction action {};
    action.sa_handler = OnAlarm;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGALRM, &action, nullptr), 0);
    alarmed = 0;
    itimerval in = {{0, 0}, {0, 300 * 1000}};
    ASSERT_EQ(setitimer(ITIMER_REAL, &in, nullptr), 0);
    EXPECT_EQ(showBox(), 1);
    EXPECT_EQ(alarmed, 1) << "DispatchWindowEvents returned before the signal";
  }
  signal(SIGALRM, SIG_DFL);

  // A host that hands in a stop descriptor: once it is readable, the box closes at once.
  int stop[2];
  ASSERT_EQ(pipe(stop), 0);
  platform::x11::SetStopDescriptor(stop[0]);
  ASSERT_EQ(write(stop[1], "", 1), 1);
  EXPECT_EQ(showBox(), 1);
  EXPECT_FALSE(platform::x11::WaitForEvents(-1)) << "the stop ends the host's wait too";
  platform::x11::SetStopDescriptor(-1);
  close(stop[0]);
  close(stop[1]);
  platform::DestroyWindow(window);
}

xcb_atom_t AtomOf(xcb_connection_t* connection, const std::string& name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str()),
      nullptr);
  const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

// The property's first 32-bit item, or 0; its bytes as text when it is a string.
uint32_t Property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name,
                  std::string* text = nullptr) {
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, name, XCB_ATOM_ANY, 0, 1024), nullptr);
  uint32_t value = 0;
  if (reply != nullptr && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
    std::memcpy(&value, xcb_get_property_value(reply), sizeof value);
  if (reply != nullptr && reply->format == 8 && text != nullptr)
    text->assign(static_cast<const char*>(xcb_get_property_value(reply)),
                 static_cast<std::size_t>(xcb_get_property_value_length(reply)));
  const bool found = reply != nullptr && reply->type != XCB_ATOM_NONE;
  std::free(reply);
  return found && value == 0 ? 1 : value;
}

TEST(X11Display, AMessageBoxOverAHostsWindowIsTransientForItNotForTheManagersFrame) {
  // Under a window manager (tests/ui/CMakeLists.txt), which frames the host's window.
  xcb_connection_t* watcher = xcb_connect(nullptr, nullptr);
  ASSERT_EQ(xcb_connection_has_error(watcher), 0);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(watcher)).data->root;
  const xcb_atom_t wmState = AtomOf(watcher, "WM_STATE");
  const xcb_atom_t protocols = AtomOf(watcher, "WM_PROTOCOLS");
  const xcb_atom_t deleteWindow = AtomOf(watcher, "WM_DELETE_WINDOW");
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(watcher, root, XCB_CW_EVENT_MASK, &mask);
  std::free(xcb_get_input_focus_reply(watcher, xcb_get_input_focus(watcher), nullptr));

  CHostWindow host;
  const auto hostId = static_cast<xcb_window_t>(reinterpret_cast<uintptr_t>(host.Handle()));
  for (int i = 0; i < 500 && Property(watcher, hostId, wmState) == 0; ++i) usleep(10 * 1000);
  ASSERT_NE(Property(watcher, hostId, wmState), 0u) << "no window manager took the host's window";
  SettingsPtr settings = MakeSettings(1.0, 1000, 400);
  HWND window = PluginApi::Get().CreateSettingsWindow(host.Handle(), settings.get());
  ASSERT_NE(window, nullptr);
  platform::ShowWindow(window, true);
  platform::x11::SyncAndDispatch();

  // The box, once the manager has framed it: what it is transient for; then closed as the
  // manager closes a window.
  uint32_t transientFor = 0;
  std::thread watch([&] {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      xcb_generic_event_t* event = xcb_poll_for_event(watcher);
      if (event == nullptr) {
        usleep(5 * 1000);
        continue;
      }
      xcb_window_t box = XCB_WINDOW_NONE;
      if ((event->response_type & 0x7F) == XCB_REPARENT_NOTIFY)
        box = reinterpret_cast<xcb_reparent_notify_event_t*>(event)->window;
      std::free(event);
      std::string name;
      if (box == XCB_WINDOW_NONE || Property(watcher, box, XCB_ATOM_WM_NAME, &name) == 0 ||
          name != "BandReject")
        continue;
      transientFor = Property(watcher, box, XCB_ATOM_WM_TRANSIENT_FOR);
      xcb_client_message_event_t close{};
      close.response_type = XCB_CLIENT_MESSAGE;
      close.format = 32;
      close.window = box;
      close.type = protocols;
      close.data.data32[0] = deleteWindow;
      xcb_send_event(watcher, 0, box, XCB_EVENT_MASK_NO_EVENT,
                     reinterpret_cast<const char*>(&close));
      xcb_flush(watcher);
      return;
    }
  });
  platform::WriteWindowText(platform::GetDlgItem(window, IDC_CENTER_EDIT), BANDREJECT_TEXT("abc"));
  platform::PostToWindow(window, WM_VSCROLL, TB_ENDTRACK,
                         reinterpret_cast<LPARAM>(platform::GetDlgItem(window, IDC_DRY_SLIDER)));
  EXPECT_EQ(DispatchWindowEvents(), 1);
  watch.join();
  EXPECT_EQ(transientFor, hostId) << "the box is transient for another window";
  platform::DestroyWindow(window);
  xcb_disconnect(watcher);
}

TEST(X11Display, WhenTheDisplayGoesAwayTheHostsProcessGoesOn) {
  const char* server = std::getenv("BANDREJECT_XVFB_PID");
  ASSERT_NE(server, nullptr) << "run under tests/support/linux/with-display.sh";
  CHostWindow host;
  SettingsPtr settings = MakeSettings(1.0, 1000, 400);
  HWND window = PluginApi::Get().CreateSettingsWindow(host.Handle(), settings.get());
  ASSERT_NE(window, nullptr);
  platform::ShowWindow(window, true);
  EXPECT_TRUE(platform::x11::SyncAndDispatch());

  ASSERT_EQ(kill(std::atoi(server), SIGKILL), 0);
  // The layer notices when it next talks to the server, and says so; nothing ends the process.
  for (int i = 0; i < 100 && platform::x11::SyncAndDispatch(); ++i) {
  }
  EXPECT_EQ(DispatchWindowEvents(), 0);
  EXPECT_EQ(WindowEventsDescriptor(), -1);
  // The window and its controls still answer; a new window cannot be made.
  platform::WriteWindowText(platform::GetDlgItem(window, IDC_CENTER_EDIT), BANDREJECT_TEXT("2000"));
  EXPECT_EQ(settings->cutOffFreq, 2000);
  EXPECT_EQ(PluginApi::Get().CreateSettingsWindow(host.Handle(), settings.get()), nullptr);
  platform::DestroyWindow(window);
  EXPECT_FALSE(platform::IsWindow(window));
}

TEST(X11Display, AHostWithOnlyTheCInterfaceShowsTheWindowAndHearsOfChanges) {
  // What x11.h tells a host to do: the functions through the plug-in library's own handle.
  std::string error;
  auto library = platform::CDynamicLibrary::Open(
      platform::ExecutableDirectory() + "/" + platform::PluginLibraryFileName(), error);
  ASSERT_TRUE(library) << error;
  auto descriptor =
      reinterpret_cast<WindowEventsDescriptorProc>(library->Symbol("WindowEventsDescriptor"));
  auto timeout = reinterpret_cast<WindowEventsTimeoutProc>(library->Symbol("WindowEventsTimeout"));
  auto dispatch =
      reinterpret_cast<DispatchWindowEventsProc>(library->Symbol("DispatchWindowEvents"));
  ASSERT_NE(descriptor, nullptr);
  ASSERT_NE(timeout, nullptr);
  ASSERT_NE(dispatch, nullptr);

  xcb_connection_t* host = xcb_connect(nullptr, nullptr);
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(host)).data;
  const xcb_window_t parent = xcb_generate_id(host);
  xcb_create_window(host, XCB_COPY_FROM_PARENT, parent, screen->root, 0, 0, 600, 220, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
  xcb_map_window(host, parent);
  // The parent must have reached the server before the layer's connection can use it.
  std::free(xcb_get_input_focus_reply(host, xcb_get_input_focus(host), nullptr));
  SettingsPtr settings = MakeSettings(1.0, 1000, 400);
  HWND window = PluginApi::Get().CreateSettingsWindow(
      reinterpret_cast<HWND>(static_cast<uintptr_t>(parent)), settings.get());
  ASSERT_NE(window, nullptr);
  const auto id = static_cast<xcb_window_t>(reinterpret_cast<uintptr_t>(window));
  // The host shows it with its own connection, and runs its events as the header says.
  xcb_map_window(host, id);
  xcb_flush(host);
  auto run = [&](int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
      pollfd wait = {descriptor(), POLLIN, 0};
      poll(&wait, 1, 20);
      EXPECT_EQ(dispatch(), 1);
    }
  };
  run(200);
  EXPECT_EQ(timeout(), -1) << "an idle window needs no time of its own";
  const WindowPicture shown = CaptureWindow(window);
  int curve = 0;
  for (uint32_t pixel : shown.pixels) curve += pixel == 0x003200;
  EXPECT_GT(curve, 100) << "the chart was not painted";

  // A number typed by the user: the host hears of it as a client message to its window.
  HWND edit = platform::GetDlgItem(window, IDC_CENTER_EDIT);
  user_input::Click(edit, 10, 8);
  user_input::Key('a', false, true);
  user_input::Type("2000");
  run(100);
  EXPECT_EQ(settings->cutOffFreq, 2000);
  std::free(xcb_get_input_focus_reply(host, xcb_get_input_focus(host), nullptr));
  int notifications = 0;
  while (xcb_generic_event_t* event = xcb_poll_for_event(host)) {
    if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
      const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
      EXPECT_EQ(message->window, parent);
      EXPECT_EQ(message->data.data32[0], 0x0111u);
      EXPECT_EQ(message->data.data32[1], 0x04000000u);
      EXPECT_EQ(message->data.data32[2], id);
      ++notifications;
    }
    std::free(event);
  }
  EXPECT_EQ(notifications, 2) << "200 and 2000 are applied";
  // The host destroys its window, and the settings window goes with it.
  xcb_destroy_window(host, parent);
  std::free(xcb_get_input_focus_reply(host, xcb_get_input_focus(host), nullptr));
  run(100);
  EXPECT_FALSE(platform::IsWindow(window));
  xcb_disconnect(host);
}

}  // namespace
