// The X11 window layer's event loop: what arrived from the server, the posted messages and the
// one timer are handled, then what is invalid is painted, until nothing is left; a host waits
// on the connection's descriptor in between.
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <deque>

#include "X11Layer.h"
#include "platform/windows/X11Host.h"

namespace platform::x11 {
namespace {

int stopDescriptor = -1;

void HandleEvent(Display& display, xcb_generic_event_t* event) {
  WindowSystem& system = System();
  switch (event->response_type & 0x7F) {
    case XCB_EXPOSE: {
      const auto* expose = reinterpret_cast<xcb_expose_event_t*>(event);
      if (Window* window = Find(HandleOf(expose->window))) window->exposed = true;
      break;
    }
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
      const auto* button = reinterpret_cast<xcb_button_press_event_t*>(event);
      const bool press = (event->response_type & 0x7F) == XCB_BUTTON_PRESS;
      UINT message = 0;
      if (button->detail == 1) message = press ? WM_LBUTTONDOWN : WM_LBUTTONUP;
      if (button->detail == 2) message = press ? WM_MBUTTONDOWN : WM_MBUTTONUP;
      if (button->detail == 3) message = press ? WM_RBUTTONDOWN : WM_RBUTTONUP;
      if (message != 0)
        OnPointer(display, button->event, message, button->event_x, button->event_y, button->state);
      break;
    }
    case XCB_MOTION_NOTIFY: {
      const auto* motion = reinterpret_cast<xcb_motion_notify_event_t*>(event);
      OnPointer(display, motion->event, WM_MOUSEMOVE, motion->event_x, motion->event_y,
                motion->state);
      break;
    }
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
      OnKey(display, *reinterpret_cast<xcb_key_press_event_t*>(event),
            (event->response_type & 0x7F) == XCB_KEY_PRESS);
      break;
    case XCB_MAP_NOTIFY: {
      const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
      // A host may show the settings window with its own connection: it is shown all the same.
      Window* window = Find(HandleOf(map->window));
      if (window != nullptr && (window->style & WS_VISIBLE) == 0) {
        window->style |= WS_VISIBLE;
        InvalidateTree(*window);
      }
      if (system.modalBox != nullptr && HandleOf(map->window) == system.modalBox)
        xcb_set_input_focus(display.connection, XCB_INPUT_FOCUS_PARENT, map->window,
                            XCB_CURRENT_TIME);
      break;
    }
    case XCB_UNMAP_NOTIFY: {
      const auto* unmap = reinterpret_cast<xcb_unmap_notify_event_t*>(event);
      if (Window* window = Find(HandleOf(unmap->window))) window->style &= ~WS_VISIBLE;
      break;
    }
    case XCB_CLIENT_MESSAGE: {
      const auto* client = reinterpret_cast<xcb_client_message_event_t*>(event);
      Window* window = Find(HandleOf(client->window));
      if (window != nullptr && client->type == display.atoms.wmProtocols &&
          client->data.data32[0] == display.atoms.wmDeleteWindow) {
        if (window->kind == WindowKind::kMessageBox)
          MessageBoxKey(*window, 0xFF1B, false);  // as Escape
        else
          SendToWindow(HandleOf(client->window), WM_CLOSE, 0, 0);
      }
      break;
    }
    case XCB_DESTROY_NOTIFY: {
      // Destroyed by another client, with one of its own windows that held ours: ours go too,
      // from the topmost of ours down.
      const auto* destroyed = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
      Window* window = Find(HandleOf(destroyed->window));
      if (window == nullptr || window->destroying) break;
      while (window->parentIsOurs && Find(window->parent) != nullptr) window = Find(window->parent);
      Destroy(window, true);
      break;
    }
    case XCB_SELECTION_REQUEST:
      AnswerSelectionRequest(display, *reinterpret_cast<xcb_selection_request_event_t*>(event));
      break;
    case XCB_SELECTION_NOTIFY:
      OnSelectionNotify(display, *reinterpret_cast<xcb_selection_notify_event_t*>(event));
      break;
    case XCB_SELECTION_CLEAR: {
      const auto* clear = reinterpret_cast<xcb_selection_clear_event_t*>(event);
      (clear->selection == display.atoms.clipboard ? system.clipboardText : system.primaryText)
          .clear();
      break;
    }
  }
}

// Paints every shown window marked for painting, and copies the pictures of those the server
// lost, as the platform does once a thread's queue is empty.
void PaintPending() {
  std::vector<HWND> pending;
  for (const auto& [xid, window] : System().windows)
    if ((window->invalid || window->exposed) && Shown(*window)) pending.push_back(HandleOf(xid));
  for (HWND handle : pending) {
    Window* window = Find(handle);
    if (window == nullptr) continue;
    if (window->invalid || window->pixels == nullptr)
      SendToWindow(handle, WM_PAINT, 0, 0);
    else
      Present(*window);
  }
}

// Milliseconds until the timer is due (0 when it is), -1 without one.
int TimerDue() {
  const WindowSystem& system = System();
  if (system.repeating == nullptr) return -1;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      system.repeatAt - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<int64_t>(0, left.count()));
}

void RunTimer() {
  WindowSystem& system = System();
  if (TimerDue() != 0) return;
  Window* trackbar = Find(system.repeating);
  if (trackbar == nullptr || !trackbar->paging) {
    StopRepeat();
    return;
  }
  StartRepeat(system.repeating, kRepeatInterval);
  TrackbarPage(*trackbar);
}

}  // namespace

void StartRepeat(HWND trackbar, int milliseconds) {
  WindowSystem& system = System();
  system.repeating = trackbar;
  system.repeatAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
}

void StopRepeat() { System().repeating = nullptr; }

bool Dispatch(Display& display) {
  WindowSystem& system = System();
  for (;;) {
    bool busy = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(display.connection)) {
      busy = true;
      HandleEvent(display, event);
      std::free(event);
    }
    std::deque<PostedMessage> posted;
    posted.swap(system.posted);
    busy = busy || !posted.empty();
    for (const PostedMessage& message : posted)
      SendToWindow(message.window, message.message, message.wParam, message.lParam);
    RunTimer();
    PaintPending();
    xcb_flush(display.connection);
    // Waiting for a reply (painting, a selection, a geometry) reads whatever events arrived
    // before it into the connection's queue, where a poll of the descriptor no longer sees them.
    if (xcb_generic_event_t* queued = xcb_poll_for_queued_event(display.connection)) {
      busy = true;
      HandleEvent(display, queued);
      std::free(queued);
    }
    if (!busy) break;
  }
  return xcb_connection_has_error(display.connection) == 0;
}

bool Wait(Display& display, int timeoutMilliseconds) {
  const int due = TimerDue();
  if (due >= 0 && (timeoutMilliseconds < 0 || due < timeoutMilliseconds)) timeoutMilliseconds = due;
  // A negative descriptor is left out by poll.
  pollfd descriptors[] = {{xcb_get_file_descriptor(display.connection), POLLIN, 0},
                          {stopDescriptor, POLLIN, 0}};
  if (poll(descriptors, 2, timeoutMilliseconds) < 0) return errno != EINTR;
  return (descriptors[1].revents & (POLLIN | POLLHUP | POLLERR)) == 0;
}

int ConnectionDescriptor() {
  Display* display = OpenDisplay();
  return display != nullptr ? xcb_get_file_descriptor(display->connection) : -1;
}

bool DispatchEvents() {
  Display* display = OpenDisplay();
  return display != nullptr && Dispatch(*display);
}

bool SyncAndDispatch() {
  Display* display = OpenDisplay();
  if (display == nullptr) return false;
  std::free(xcb_get_input_focus_reply(display->connection, xcb_get_input_focus(display->connection),
                                      nullptr));
  return Dispatch(*display);
}

int TimeToNextDispatch() {
  if (!System().posted.empty()) return 0;
  return TimerDue();
}

bool WaitForEvents(int timeoutMilliseconds) {
  Display* display = OpenDisplay();
  if (display == nullptr) return false;
  if (!System().posted.empty()) return true;
  return Wait(*display, timeoutMilliseconds) && xcb_connection_has_error(display->connection) == 0;
}

void SetStopDescriptor(int descriptor) { stopDescriptor = descriptor; }

}  // namespace platform::x11
