// The X11 window layer and its display: the dialog font's base units follow the server's
// resolution setting (Xft.dpi), a host that knows only the C interface shows and runs the
// window, and a display that goes away leaves the host's process running.
// Linux only; each case needs a server of its own, so the program runs one case a time, as
// its test names say (tests/ui/CMakeLists.txt).
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bandreject/x11.h"
#include "platform/loader/DynamicLibrary.h"
#include "platform/windows/X11Host.h"
#include "res/ResourceIds.h"
#include "tests/support/HostWindow.h"
#include "tests/support/PluginApi.h"
#include "tests/support/linux/UserInput.h"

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
