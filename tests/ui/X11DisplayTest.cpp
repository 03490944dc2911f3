// The X11 window layer and its display: the dialog font's base units follow the server's
// resolution setting (Xft.dpi), and a display that goes away leaves the host's process running.
// Linux only; each case needs a server of its own, so the program runs one case a time, as
// its test names say (tests/ui/CMakeLists.txt).
#include <gtest/gtest.h>
#include <signal.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/linux/X11Windows.h"
#include "res/ResourceIds.h"
#include "tests/support/HostWindow.h"
#include "tests/support/PluginApi.h"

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
  EXPECT_FALSE(platform::x11::DispatchEvents());
  EXPECT_EQ(platform::x11::ConnectionDescriptor(), -1);
  // The window and its controls still answer; a new window cannot be made.
  platform::WriteWindowText(platform::GetDlgItem(window, IDC_CENTER_EDIT), BANDREJECT_TEXT("2000"));
  EXPECT_EQ(settings->cutOffFreq, 2000);
  EXPECT_EQ(PluginApi::Get().CreateSettingsWindow(host.Handle(), settings.get()), nullptr);
  platform::DestroyWindow(window);
  EXPECT_FALSE(platform::IsWindow(window));
}

}  // namespace
