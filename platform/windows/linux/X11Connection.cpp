// The X11 window layer's connection to the display: opened once, on first use, from DISPLAY,
// with the atoms the layer uses and the dialog font's base units for the server's resolution.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "X11Layer.h"

namespace platform::x11 {
namespace {

// Holds the one connection to the X server and what is derived from it. The first call of
// OpenDisplay runs Connect, which picks the screen and its root visual, fills the atoms through
// Intern and sets the scale from ServerResolution. The property writers then describe a window to
// the window manager, and rely on those atoms being filled in. ScaledPixels and ScaleRoundedDialog
// convert sizes with the same scale, and fall back to unscaled values when there is no display.
xcb_atom_t Intern(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
      nullptr);
  // A failed request gives a null reply and so XCB_ATOM_NONE. The reply is heap memory owned here,
  // and free accepts null.
  const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

// Xft.dpi from the server's resource database, 96 when it is not set.
double ServerResolution(xcb_connection_t* connection, xcb_window_t root) {
  // The length is counted in units of four bytes, so at most 256 KiB of the database is read.
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(connection,
                             xcb_get_property(connection, 0, root, XCB_ATOM_RESOURCE_MANAGER,
                                              XCB_ATOM_STRING, 0, 1u << 16),
                             nullptr);
  double dpi = 96.0;
  if (reply != nullptr) {
    const std::string resources(static_cast<const char*>(xcb_get_property_value(reply)),
                                static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    const std::size_t at = resources.find("Xft.dpi:");
    if (at != std::string::npos) {
      // Parsing starts after the eight characters of the key and strtod skips blanks, so "Xft.dpi:
      // 144" gives 144. Text that is not a number gives 0, which leaves the 96 in place.
      const double value = std::strtod(resources.c_str() + at + 8, nullptr);
      if (value > 0) dpi = value;
    }
    std::free(reply);
  }
  return dpi;
}

bool Connect(Display& display) {
  int screenNumber = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
  // xcb_connect returns an object even when it fails, so the error state is tested instead of
  // null, and the object still has to be released.
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    return false;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  // The screen number comes from the display name, 1 for ":0.1", and the screens can only be
  // walked one by one.
  for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
  display.connection = connection;
  display.screen = screens.data;
  // The screen names its root visual by id alone; the record behind the id is searched for depth
  // by depth, and the outer loop ends once it is found.
  for (xcb_depth_iterator_t depths = xcb_screen_allowed_depths_iterator(display.screen);
       depths.rem > 0 && display.visual == nullptr; xcb_depth_next(&depths)) {
    for (xcb_visualtype_iterator_t visuals = xcb_depth_visuals_iterator(depths.data);
         visuals.rem > 0; xcb_visualtype_next(&visuals)) {
      if (visuals.data->visual_id == display.screen->root_visual) {
        display.visual = visuals.data;
        break;
      }
    }
  }
  Atoms& atoms = display.atoms;
  atoms.windowMessage = Intern(connection, "BANDREJECT_WINDOW_MESSAGE");
  atoms.wmProtocols = Intern(connection, "WM_PROTOCOLS");
  atoms.wmDeleteWindow = Intern(connection, "WM_DELETE_WINDOW");
  atoms.netWmName = Intern(connection, "_NET_WM_NAME");
  atoms.utf8String = Intern(connection, "UTF8_STRING");
  atoms.clipboard = Intern(connection, "CLIPBOARD");
  atoms.targets = Intern(connection, "TARGETS");
  atoms.transfer = Intern(connection, "BANDREJECT_SELECTION");
  atoms.netWmWindowType = Intern(connection, "_NET_WM_WINDOW_TYPE");
  atoms.netWmWindowTypeDialog = Intern(connection, "_NET_WM_WINDOW_TYPE_DIALOG");
  atoms.netWmState = Intern(connection, "_NET_WM_STATE");
  atoms.netWmStateModal = Intern(connection, "_NET_WM_STATE_MODAL");
  atoms.netWmPid = Intern(connection, "_NET_WM_PID");
  atoms.wmState = Intern(connection, "WM_STATE");
  display.keySymbols = xcb_key_symbols_alloc(connection);
  // The base units of the Windows build at 96 dots per inch, scaled up for a finer screen.
  const double scale = std::max(1.0, ServerResolution(connection, display.screen->root) / 96.0);
  display.scale = scale;
  display.baseUnitX = static_cast<int>(std::lround(7 * scale));
  display.baseUnitY = static_cast<int>(std::lround(13 * scale));
  return true;
}

// value × numerator ÷ denominator, rounded half away from zero, as the platform scales dialog
// units.
int ScaleRounded(int value, int numerator, int denominator) {
  // Integer division cuts toward zero, so half the denominator is added to the magnitude and the
  // sign is put back after: 5 × 7 ÷ 4 is 37 / 4 = 9, and -2 × 7 ÷ 4 is -(16 / 4) = -4. The
  // denominator must be positive.
  const int scaled = value * numerator;
  const int half = denominator / 2;
  return scaled >= 0 ? (scaled + half) / denominator : -((-scaled + half) / denominator);
}

}  // namespace

// A failed attempt is not repeated, and a connection that breaks later also yields null, so
// callers have to test the result each time.
Display* OpenDisplay() {
  static Display display;
  static bool tried = false;
  if (!tried) {
    tried = true;
    if (!Connect(display)) display.connection = nullptr;
  }
  if (display.connection == nullptr || xcb_connection_has_error(display.connection)) return nullptr;
  return &display;
}

void WriteTitleProperty(Display& display, xcb_window_t window, const std::string& title) {
  xcb_change_property(display.connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME,
                      XCB_ATOM_STRING, 8, static_cast<uint32_t>(title.size()), title.data());
  xcb_change_property(display.connection, XCB_PROP_MODE_REPLACE, window, display.atoms.netWmName,
                      display.atoms.utf8String, 8, static_cast<uint32_t>(title.size()),
                      title.data());
}

void WriteTopLevelProperties(Display& display, xcb_window_t window) {
  xcb_connection_t* connection = display.connection;
  // The instance and the class, each ended by a null character.
  static const char kClass[] = "bandreject\0Bandreject";
  // sizeof counts both terminators, 22 bytes in all; strlen would stop after the instance name and
  // lose the class.
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING,
                      8, sizeof kClass, kClass);
  const uint32_t pid = static_cast<uint32_t>(getpid());
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, display.atoms.netWmPid,
                      XCB_ATOM_CARDINAL, 32, 1, &pid);
  // A process id means little without its host, so WM_CLIENT_MACHINE goes with it. The array is
  // zeroed and one byte longer than the size passed, which keeps the name terminated for strlen.
  char host[HOST_NAME_MAX + 1] = {};
  if (gethostname(host, sizeof host - 1) == 0)
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLIENT_MACHINE,
                        XCB_ATOM_STRING, 8, static_cast<uint32_t>(std::strlen(host)), host);
  // WM_HINTS: flags (InputHint), input, and the unused rest of the structure.
  const uint32_t hints[9] = {1, 1, 0, 0, 0, 0, 0, 0, 0};
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS,
                      XCB_ATOM_WM_HINTS, 32, 9, hints);
  // With WM_DELETE_WINDOW listed, the window manager sends a message when the user closes the
  // window instead of cutting the connection.
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, display.atoms.wmProtocols,
                      XCB_ATOM_ATOM, 32, 1, &display.atoms.wmDeleteWindow);
}

void WriteFixedSize(Display& display, xcb_window_t window, int width, int height, bool positioned) {
  // WM_SIZE_HINTS: flags, then x, y, width, height (obsolete), the smallest size, the largest,
  // the increments, the aspects, the base size and the gravity.
  constexpr uint32_t kProgramPosition = 4;  // PPosition
  constexpr uint32_t kMinimumSize = 16;     // PMinSize
  constexpr uint32_t kMaximumSize = 32;     // PMaxSize
  constexpr uint32_t kGravity = 512;        // PWinGravity
  constexpr uint32_t kStaticGravity = 10;   // the window itself, not its frame, stands there
  uint32_t hints[18] = {};
  // The flags tell which fields count: 48 for the sizes alone, 564 with the position and gravity
  // added.
  hints[0] = kMinimumSize | kMaximumSize | (positioned ? kProgramPosition | kGravity : 0);
  // Equal smallest and largest sizes are what keep the user from resizing the window.
  hints[5] = hints[7] = static_cast<uint32_t>(width);
  hints[6] = hints[8] = static_cast<uint32_t>(height);
  hints[17] = positioned ? kStaticGravity : 0;
  xcb_change_property(display.connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                      XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
}

int ScaledPixels(int pixels) {
  Display* display = OpenDisplay();
  return display != nullptr ? static_cast<int>(std::lround(pixels * display->scale)) : pixels;
}

// A horizontal dialog unit is a quarter of the base width and a vertical one an eighth of the base
// height. At 7 by 13, 50 units across are 88 pixels and 14 units down are 23.
int ScaleRoundedDialog(int value, bool horizontal) {
  Display* display = OpenDisplay();
  const int unitX = display != nullptr ? display->baseUnitX : 7;
  const int unitY = display != nullptr ? display->baseUnitY : 13;
  return horizontal ? ScaleRounded(value, unitX, 4) : ScaleRounded(value, unitY, 8);
}

}  // namespace platform::x11
