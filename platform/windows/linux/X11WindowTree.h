// Inside the X11 window layer: our windows with what the platform keeps for them, the
// connection, and the controls' drawing and behaviour (X11Controls.cpp) that the event
// handling (X11Windows.cpp) calls. One thread only, like the windows themselves.
#pragma once

#include <cairo.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/drawing/RasterImage.h"
#include "platform/windows/WindowSystem.h"

namespace platform::x11 {

enum class WindowKind { kDialog, kTrackbar, kEdit, kStatic, kButton, kChild, kMessageBox };

// A handle is the X window's id; windows of other clients (a host's parent) have handles too,
// but no entry here.
inline HWND HandleOf(xcb_window_t window) {
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(window));
}
inline xcb_window_t WindowOf(HWND handle) {
  return static_cast<xcb_window_t>(reinterpret_cast<uintptr_t>(handle));
}

struct Window {
  xcb_window_t xid = 0;
  HWND parent = nullptr;
  bool parentIsOurs = false;
  std::vector<HWND> children;  // in creation order
  WindowKind kind = WindowKind::kChild;
  int id = 0;
  WindowText className;
  WindowText text;
  uint32_t style = 0;
  WindowRect rect{};  // in the parent's client pixels
  IWindowTarget* target = nullptr;
  bool destroying = false;
  bool invalid = false;
  bool erase = false;
  bool exposed = false;  // the X server lost what it showed: copy the picture again
  // Trackbar.
  int rangeMin = 0;
  int rangeMax = 100;
  int position = 0;
  bool dragging = false;
  int dragOffset = 0;  // dragging: pointer y less the thumb's centre; paging: pointer y
  bool paging = false;
  bool pagingUp = false;  // the way the press on the channel pages, toward the top or not
  // Edit: the selection runs from anchor to caret.
  std::size_t anchor = 0;
  std::size_t caret = 0;
  bool selecting = false;
  double scroll = 0;  // pixels of a long text scrolled out on the left
  // Button.
  bool pressed = false;
  // What the window shows; its painting draws here, then it is copied to the X window.
  std::unique_ptr<CRasterImage> pixels;
  cairo_surface_t* onScreen = nullptr;  // the X window as a Cairo surface
  // A message box: the button that has the keyboard, and the button that closed it (0 while
  // it is open).
  std::size_t focusedButton = 0;
  int result = 0;
  std::size_t SelectionStart() const { return anchor < caret ? anchor : caret; }
  std::size_t SelectionEnd() const { return anchor < caret ? caret : anchor; }
};

struct Atoms {
  xcb_atom_t windowMessage;  // our posted messages to windows of other clients
  xcb_atom_t wmProtocols;
  xcb_atom_t wmDeleteWindow;
  xcb_atom_t netWmName;
  xcb_atom_t utf8String;
  xcb_atom_t clipboard;
  xcb_atom_t targets;
  xcb_atom_t transfer;  // the property pasted text arrives in
  xcb_atom_t netWmWindowType;
  xcb_atom_t netWmWindowTypeDialog;
  xcb_atom_t netWmState;
  xcb_atom_t netWmStateModal;
};

struct Display {
  xcb_connection_t* connection = nullptr;
  xcb_screen_t* screen = nullptr;
  xcb_visualtype_t* visual = nullptr;
  xcb_key_symbols_t* keySymbols = nullptr;
  Atoms atoms{};
  // The dialog font's base units in pixels, for the server's resolution.
  int baseUnitX = 7;
  int baseUnitY = 13;
};

struct PostedMessage {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

struct WindowSystem {
  std::unordered_map<xcb_window_t, std::unique_ptr<Window>> windows;
  std::deque<PostedMessage> posted;
  HWND focus = nullptr;
  HWND capture = nullptr;
  HWND modalBox = nullptr;  // input goes only to it and its children while it is shown
  // The one timer: a trackbar paging while its channel is held.
  HWND repeating = nullptr;
  std::chrono::steady_clock::time_point repeatAt;
  // What this client holds as the X selections, for the clients that ask.
  std::string clipboardText;
  std::string primaryText;
};

WindowSystem& System();
// The display, opened on first use from DISPLAY; null when there is none.
Display* OpenDisplay();
// The connection's file descriptor, for a host's poll loop; -1 without a display.
int ConnectionDescriptor();
// Handles everything that has arrived (input, exposure, posted messages) and paints what is
// invalid, without waiting. False once the display is gone.
bool DispatchEvents();
// Milliseconds until DispatchEvents has work of its own although nothing arrives (a held
// trackbar channel pages again; posted messages wait): 0 for at once, -1 for never. Nothing
// runs while the windows are idle.
int TimeToNextDispatch();
Window* Find(HWND handle);

// Shown on screen as far as we know: it and its ancestors of ours have the visible style.
bool Shown(const Window& window);
void SendNotify(Window& control, UINT code);
// Draws the window into its picture and copies that to the X window; Present only copies.
void Paint(Window& window);
void Present(Window& window);
void Scroll(Window& trackbar, UINT code);

// The controls (X11Controls.cpp).
void PaintControl(Display& display, Window& window, cairo_surface_t* surface);
void TrackbarPointer(Window& trackbar, UINT message, int x, int y);
bool TrackbarKey(Window& trackbar, uint32_t keysym, bool press);
// One page toward the pointer held on the channel.
void TrackbarPage(Window& trackbar);
constexpr int kRepeatInterval = 100;  // milliseconds
void StartRepeat(HWND trackbar, int milliseconds);
void StopRepeat();
void EditPointer(Display& display, Window& edit, UINT message, int x, int y, uint16_t state);
bool EditKey(Display& display, Window& edit, uint32_t keysym, uint16_t state,
             const std::string& typed);
void EditPaste(Window& edit, const std::string& text);
void ButtonPointer(Window& button, UINT message, int x, int y);
// A message box's keys: Enter and Space press the focused button, Escape cancels, Tab and the
// arrows move between the buttons.
void MessageBoxKey(Window& box, uint32_t keysym, bool shift);
// The text a window shows, in UTF-8.
std::string Utf8Of(const WindowText& text);
WindowText TextOfUtf8(const std::string& text);
// The pixel size of the dialog font's cell for the display.
void SelectDialogFont(Display& display, cairo_t* cr);

// Asks for the selection's text; it arrives in EditPaste.
void RequestPaste(Display& display, Window& edit, xcb_atom_t selection);
void OwnSelection(Display& display, Window& window, xcb_atom_t selection, const std::string& text);

}  // namespace platform::x11
