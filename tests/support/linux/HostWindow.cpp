// A host's side of the X11 window layer in tests: the host window is an X window of the test's
// own connection, as another program's would be; the settings-changed notifications come to
// it as client messages; message boxes are seen by a watcher on a third connection, which
// closes each one with a real press of Enter.
#include "tests/support/HostWindow.h"

#include <poll.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "platform/windows/X11Host.h"
#include "tests/support/linux/UserInput.h"

namespace {

// Drives and observes the window layer from outside it, through the X server. Host windows,
// screenshots and faked input share one connection, opened on first use. Requests there are only
// queued, so a step the layer must react to ends with a round trip, which makes the server process
// it, and then a call to SyncAndDispatch, which lets the layer handle the result; the reverse
// order could miss events. The message box watcher runs beside this on its own thread and
// connection, and hands its records over under a mutex.
xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name) {
  // The 0 asks the server to create the atom if nobody has interned the name yet, so it does not
  // matter whether the host or the window layer asks first.
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
      nullptr);
  const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

// Waits until the server has processed everything sent earlier on this connection. Any request
// with a reply would do: asking for it flushes the queue, and the server answers in order. The
// reply itself is not used.
void RoundTrip(xcb_connection_t* connection) {
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

// The host's connection, one for the test program.
struct HostDisplay {
  xcb_connection_t* connection = nullptr;
  xcb_screen_t* screen = nullptr;
  // Type of the client messages that carry window messages to the host; Pump compares against it.
  xcb_atom_t windowMessage = XCB_ATOM_NONE;

  HostDisplay() {
    connection = xcb_connect(nullptr, nullptr);
    // xcb_connect reports failure through the connection's error state, not by a null pointer.
    if (xcb_connection_has_error(connection)) {
      std::fprintf(stderr, "no X display: run the window tests with a display (DISPLAY)\n");
      std::abort();
    }
    screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    windowMessage = InternAtom(connection, "BANDREJECT_WINDOW_MESSAGE");
  }
};

// The connection is made at the first call and stays open until the program ends. Windows,
// captures and faked input all use it, so their requests reach the server in the order they were
// made.
HostDisplay& Host() {
  static HostDisplay display;
  return display;
}

// What a window shows on screen, from any connection.
WindowPicture Capture(xcb_connection_t* connection, xcb_window_t window) {
  WindowPicture picture;
  xcb_get_geometry_reply_t* geometry =
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
  if (geometry == nullptr) return picture;
  const int width = geometry->width;
  const int height = geometry->height;
  std::free(geometry);
  // The server refuses this for a window that is not viewable or lies partly off the screen, and
  // the reply is then null.
  xcb_get_image_reply_t* image = xcb_get_image_reply(
      connection,
      xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0,
                    static_cast<uint16_t>(width), static_cast<uint16_t>(height), ~0u),
      nullptr);
  if (image == nullptr) return picture;
  const int length = xcb_get_image_data_length(image);
  // Accepts only 4 bytes a pixel: a 230 x 194 window needs 178480 bytes. At 2 bytes a pixel only
  // 89240 arrive and the picture stays empty.
  if (length >= width * height * 4) {
    picture.width = width;
    picture.height = height;
    const uint8_t* data = xcb_get_image_data(image);
    picture.pixels.resize(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
      uint32_t pixel;
      std::memcpy(&pixel, data + 4 * i, sizeof pixel);
      // The top byte carries no colour and is dropped, so 0xFFF5F5F5 becomes 0xF5F5F5 and compares
      // equal to a plain colour.
      picture.pixels[i] = pixel & 0xFFFFFFu;
    }
  }
  std::free(image);
  return picture;
}

// Reads the window's title, or for a child of a message box its text. The result is empty when the
// property is absent or not of type STRING. The limit of 4096 counts 4-byte units, so up to 16384
// bytes are read.
std::string NameOf(xcb_connection_t* connection, xcb_window_t window) {
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection,
      xcb_get_property(connection, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 4096), nullptr);
  std::string name;
  if (reply != nullptr) {
    name.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    std::free(reply);
  }
  return name;
}

// Watches the screen for message boxes from its own connection and thread.
class CBoxWatcher {
 public:
  CBoxWatcher() : connection_(xcb_connect(nullptr, nullptr)) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    root_ = screen->root;
    // Reports the mapping of the root's direct children, whichever client created them.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    keySymbols_ = xcb_key_symbols_alloc(connection_);
    // The event selection must have reached the server before the constructor returns; otherwise a
    // box shown straight afterwards could be missed.
    RoundTrip(connection_);
    thread_ = std::thread([this] { Run(); });
  }
  ~CBoxWatcher() {
    // The thread uses the key table and the connection, so it is stopped and joined before either
    // is released. An idle thread sees the flag within about 20 ms; one that is closing a box
    // finishes that first.
    stop_ = true;
    thread_.join();
    xcb_key_symbols_free(keySymbols_);
    xcb_disconnect(connection_);
  }

  std::vector<ShownMessageBox> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<ShownMessageBox> taken;
    taken.swap(boxes_);
    return taken;
  }

 private:
  void Run() {
    pollfd descriptor = {xcb_get_file_descriptor(connection_), POLLIN, 0};
    while (!stop_) {
      // The queue is read before waiting on the socket, because events may already have been read
      // in while NameOf or Close waited for a reply.
      xcb_generic_event_t* event = xcb_poll_for_event(connection_);
      if (event == nullptr) {
        poll(&descriptor, 1, 20);
        continue;
      }
      // The high bit only marks events sent by another client, so it is masked off.
      if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY) {
        const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
        // The title alone identifies a message box; other windows appearing on the screen are left
        // alone.
        if (NameOf(connection_, map->window) == "BandReject") Close(map->window);
      }
      std::free(event);
    }
  }

  // Records the box first and then dismisses it. The test's thread may be blocked until the box
  // closes, so the record is already in place when it continues and calls Take.
  void Close(xcb_window_t box) {
    ShownMessageBox seen;
    seen.exclamation = false;
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(connection_, xcb_query_tree(connection_, box), nullptr);
    if (tree != nullptr) {
      const xcb_window_t* children = xcb_query_tree_children(tree);
      for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        const std::string name = NameOf(connection_, children[i]);
        // Children without a name are skipped; of several named ones the last, which is topmost in
        // stacking order, gives the text.
        if (!name.empty()) seen.text = FromU16(std::u16string(name.begin(), name.end()));
      }
      std::free(tree);
    }
    // The icon is seen once the box has painted: warning yellow, as on the platform's box.
    for (int attempt = 0; attempt < 200 && !seen.exclamation; ++attempt) {
      const WindowPicture picture = Capture(connection_, box);
      for (uint32_t pixel : picture.pixels)
        if (((pixel >> 16) & 0xFF) > 0xE0 && ((pixel >> 8) & 0xFF) > 0xA0 && (pixel & 0xFF) < 0x40)
          seen.exclamation = true;
      if (!seen.exclamation) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      boxes_.push_back(seen);
    }
    // Enter, pressed and released as a user would.
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(keySymbols_, 0xFF0D);
    if (codes != nullptr) {
      // Faked keys go to whichever window has the keyboard focus, not to a named one, so this
      // relies on the box having it.
      xcb_test_fake_input(connection_, XCB_KEY_PRESS, codes[0], XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                          0);
      xcb_test_fake_input(connection_, XCB_KEY_RELEASE, codes[0], XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                          0);
      std::free(codes);
    }
    RoundTrip(connection_);
  }

  xcb_connection_t* connection_;
  xcb_window_t root_ = 0;
  xcb_key_symbols_t* keySymbols_ = nullptr;
  std::atomic<bool> stop_{false};
  // Guards boxes_, which the watcher thread fills and the test's thread empties.
  std::mutex mutex_;
  std::vector<ShownMessageBox> boxes_;
  std::thread thread_;
};

// Holds the state of CMessageBoxWatch, which has no members of its own, so only one watch may
// exist at a time. Null while there is none.
CBoxWatcher* watcher = nullptr;

}  // namespace

CHostWindow::CHostWindow(int width, int height) {
  HostDisplay& host = Host();
  const xcb_window_t window = xcb_generate_id(host.connection);
  // The face colour of the dialogs, so that a screenshot shows one surface.
  const uint32_t values[] = {0xF5F5F5, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
  xcb_create_window(host.connection, XCB_COPY_FROM_PARENT, window, host.screen->root, 0, 0,
                    static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, host.screen->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
  xcb_map_window(host.connection, window);
  // The window layer works on another connection, so the window must exist on the server before
  // its handle is given out as a parent.
  RoundTrip(host.connection);
  // The handle is the X window id itself, widened to a pointer; the other functions here cast it
  // back.
  window_ = reinterpret_cast<HWND>(static_cast<uintptr_t>(window));
}

CHostWindow::~CHostWindow() { Destroy(); }

// May be called repeatedly: the handle is cleared, so the destructor does nothing after an
// explicit call.
void CHostWindow::Destroy() {
  if (window_ == nullptr) return;
  HostDisplay& host = Host();
  xcb_destroy_window(host.connection,
                     static_cast<xcb_window_t>(reinterpret_cast<uintptr_t>(window_)));
  RoundTrip(host.connection);
  window_ = nullptr;
  // The layer hears of its windows' end from the server.
  platform::x11::SyncAndDispatch();
}

// The layer gives the X keyboard focus to the control that has the focus.
void CHostWindow::Activate() {}

std::vector<PostedCommand> CHostWindow::Pump() {
  std::vector<PostedCommand> commands;
  // The layer goes first, since handling its events may send notifications to the host. The round
  // trip then brings those into the host's queue, which the loop empties without blocking.
  platform::x11::SyncAndDispatch();
  HostDisplay& host = Host();
  RoundTrip(host.connection);
  while (xcb_generic_event_t* event = xcb_poll_for_event(host.connection)) {
    if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
      const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
      // The data words are the message number, wParam and lParam. All host windows share this
      // queue, so events for another window, and messages other than WM_COMMAND, are taken out and
      // dropped here.
      if (message->type == host.windowMessage &&
          reinterpret_cast<HWND>(static_cast<uintptr_t>(message->window)) == window_ &&
          message->data.data32[0] == WM_COMMAND)
        commands.push_back({message->data.data32[1], static_cast<LPARAM>(message->data.data32[2])});
    }
    std::free(event);
  }
  return commands;
}

CMessageBoxWatch::CMessageBoxWatch() { watcher = new CBoxWatcher; }

CMessageBoxWatch::~CMessageBoxWatch() {
  delete watcher;
  watcher = nullptr;
}

std::vector<ShownMessageBox> CMessageBoxWatch::Take() { return watcher->Take(); }

std::u16string ToU16(const platform::WindowText& text) { return text; }
platform::WindowText FromU16(const std::u16string& text) { return text; }

WindowPicture CaptureWindow(HWND window) {
  return Capture(Host().connection, static_cast<xcb_window_t>(reinterpret_cast<uintptr_t>(window)));
}

namespace user_input {
namespace {

xcb_key_symbols_t* KeySymbols() {
  static xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(Host().connection);
  return symbols;
}

// Only queues the input; callers follow with Handled. For a motion the root window names the
// screen that x and y refer to, and detail 0 makes them absolute. Keys and buttons ignore the
// position.
void Fake(uint8_t type, uint8_t detail, int16_t x = 0, int16_t y = 0) {
  HostDisplay& host = Host();
  xcb_test_fake_input(host.connection, type, detail, XCB_CURRENT_TIME,
                      type == XCB_MOTION_NOTIFY ? host.screen->root : XCB_NONE, x, y, 0);
}

// Gives the first key that produces the symbol, or 0 when the keyboard map has none.
xcb_keycode_t KeyCode(uint32_t keysym) {
  xcb_keycode_t* codes = xcb_key_symbols_get_keycode(KeySymbols(), keysym);
  const xcb_keycode_t code = codes != nullptr ? codes[0] : 0;
  std::free(codes);
  return code;
}

// Once the server has taken the input, the window layer handles what it made of it.
void Handled() {
  RoundTrip(Host().connection);
  platform::x11::SyncAndDispatch();
}

}  // namespace

// XTest takes screen positions, so the server first translates the client position. If the window
// no longer exists the pointer stays where it is.
void MoveTo(HWND window, int x, int y) {
  HostDisplay& host = Host();
  xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
      host.connection,
      xcb_translate_coordinates(
          host.connection, static_cast<xcb_window_t>(reinterpret_cast<uintptr_t>(window)),
          host.screen->root, static_cast<int16_t>(x), static_cast<int16_t>(y)),
      nullptr);
  if (at == nullptr) return;
  Fake(XCB_MOTION_NOTIFY, 0, at->dst_x, at->dst_y);
  std::free(at);
  Handled();
}

void Button(int button, bool press) {
  Fake(press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, static_cast<uint8_t>(button));
  Handled();
}

void Click(HWND window, int x, int y, int button) {
  MoveTo(window, x, y);
  Button(button, true);
  Button(button, false);
}

void Drag(HWND window, int fromX, int fromY, int toX, int toY, int steps) {
  MoveTo(window, fromX, fromY);
  Button(1, true);
  for (int i = 1; i <= steps; ++i)
    MoveTo(window, fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
  Button(1, false);
}

void Key(uint32_t keysym, bool shift, bool control) {
  const xcb_keycode_t shiftKey = KeyCode(0xFFE1);
  const xcb_keycode_t controlKey = KeyCode(0xFFE3);
  // Modifiers go down before the key and come up after it, in reverse order, so the key is seen
  // with them held and none stays pressed for later input.
  if (shift) Fake(XCB_KEY_PRESS, shiftKey);
  if (control) Fake(XCB_KEY_PRESS, controlKey);
  const xcb_keycode_t code = KeyCode(keysym);
  Fake(XCB_KEY_PRESS, code);
  Fake(XCB_KEY_RELEASE, code);
  if (control) Fake(XCB_KEY_RELEASE, controlKey);
  if (shift) Fake(XCB_KEY_RELEASE, shiftKey);
  Handled();
}

void Type(const std::string& text) {
  for (char c : text) {
    // For printable ASCII the keysym equals the character code.
    const auto keysym = static_cast<uint32_t>(static_cast<unsigned char>(c));
    const xcb_keycode_t code = KeyCode(keysym);
    // A character that is not the key's first symbol needs Shift.
    const bool shift = xcb_key_symbols_get_keysym(KeySymbols(), code, 0) != keysym;
    Key(keysym, shift);
  }
}

}  // namespace user_input
