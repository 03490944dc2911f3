// Inside the X11 window layer: our windows with what the platform keeps for them, the
// connection, and what the layer's files call of each other: the connection (X11Connection),
// the window tree and the default procedure (X11WindowTree), input and the selections
// (X11Input), the event loop and the timer (X11EventLoop), the controls (X11Trackbar, X11Edit,
// X11Static, X11Button, X11MessageBox, drawn with X11Painting) and the interface
// (X11Windows). One thread only, like the windows themselves.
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

// The class names of the platform's controls that dialog templates name, and of our own
// windows.
inline const WindowText kDialogClass = BANDREJECT_TEXT("#32770");
inline const WindowText kTrackbarClass = BANDREJECT_TEXT("msctls_trackbar32");
inline const WindowText kEditClass = BANDREJECT_TEXT("Edit");
inline const WindowText kStaticClass = BANDREJECT_TEXT("Static");
inline const WindowText kButtonClass = BANDREJECT_TEXT("Button");
inline const WindowText kChildClass = BANDREJECT_TEXT("BandRejectWindow");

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
  xcb_atom_t netWmPid;
  xcb_atom_t wmState;  // set by the window manager on the top-level windows it manages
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
  // Pixels on screen for one pixel at 96 dots per inch, 1 or more.
  double scale = 1.0;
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

// The connection (X11Connection.cpp).
// The display, opened on first use from DISPLAY; null when there is none.
Display* OpenDisplay();
// The window manager's title of a top-level window.
void WriteTitleProperty(Display& display, xcb_window_t window, const std::string& title);
// What window managers read of a top-level window of ours: its class, process and host, that it
// takes the keyboard focus, and the protocols it follows (WM_DELETE_WINDOW).
void WriteTopLevelProperties(Display& display, xcb_window_t window);
// A top-level window's size as fixed (the smallest and largest the same); positioned: the
// window stands where it was made, as a message box over its owner does, rather than where the
// manager would place it.
void WriteFixedSize(Display& display, xcb_window_t window, int width, int height, bool positioned);
// Pixels at 96 dots per inch to pixels on the server's screen.
int ScaledPixels(int pixels);
// Dialog units to pixels with the dialog font's base units, rounded as the platform rounds.
int ScaleRoundedDialog(int value, bool horizontal);

// The window tree (X11WindowTree.cpp).
WindowSystem& System();
Window* Find(HWND handle);
// Shown on screen as far as we know: it and its ancestors of ours have the visible style.
bool Shown(const Window& window);
// A window of ours as an X window, a child of parent (null: the root); null when parent is a
// window of another client that is gone.
Window* NewWindow(Display& display, HWND parent, const WindowText& className,
                  const WindowText& text, int id, uint32_t style, const WindowRect& rect);
// Windows of our own class (the chart) draw, measure and take the pointer in pixels at 96 dots
// per inch, as a program unaware of the resolution does; the layer scales them to the screen.
// Screen pixels for one of the window's, 1 for every other window.
double PixelScale(const Window& window);
// Marks the window and all of ours inside it for painting with erasing.
void InvalidateTree(Window& window);
// Gives the X keyboard focus to a shown window of ours, so that the keys reach it.
void FocusOnScreen(Display& display, const Window& window);
// Destroys the window and those inside it, children first; goneFromServer: the X windows are
// gone already.
void Destroy(Window* window, bool goneFromServer);
void SendNotify(Window& control, UINT code);
void Scroll(Window& trackbar, UINT code);
// Draws the window into its picture and copies that to the X window; Present only copies.
void Paint(Window& window);
void Present(Window& window);
// What the platform's window procedures do with a message no target handled: the part every
// window shares, then its control's own.
LRESULT DefaultMessage(Window& window, UINT message, WPARAM wParam, LPARAM lParam);
// The text a window shows, in UTF-8.
std::string Utf8Of(const WindowText& text);
WindowText TextOfUtf8(const std::string& text);

// Input (X11Input.cpp).
void OnKey(Display& display, const xcb_key_press_event_t& event, bool press);
void OnPointer(Display& display, xcb_window_t xid, UINT message, int x, int y, uint16_t state);
void AnswerSelectionRequest(Display& display, const xcb_selection_request_event_t& request);
void OnSelectionNotify(Display& display, const xcb_selection_notify_event_t& event);
// Asks for the selection's text; it arrives in EditPaste.
void RequestPaste(Display& display, Window& edit, xcb_atom_t selection);
void OwnSelection(Display& display, Window& window, xcb_atom_t selection, const std::string& text);

// The event loop (X11EventLoop.cpp).
constexpr int kRepeatInterval = 100;  // milliseconds
void StartRepeat(HWND trackbar, int milliseconds);
void StopRepeat();
// Handles what has arrived, the posted messages and the timer, and paints, until nothing is
// left. False once the display is gone.
bool Dispatch(Display& display);
// Waits for the connection or the timer, at most timeoutMilliseconds (-1: no limit). False when
// a signal broke the wait or the host's stop descriptor became readable: the host asks to stop.
bool Wait(Display& display, int timeoutMilliseconds);
// The connection's file descriptor, for a host's poll loop; -1 without a display.
int ConnectionDescriptor();
// Handles everything that has arrived (input, exposure, posted messages) and paints what is
// invalid, without waiting. False once the display is gone.
bool DispatchEvents();
// Milliseconds until DispatchEvents has work of its own although nothing arrives (a held
// trackbar channel pages again; posted messages wait): 0 for at once, -1 for never. Nothing
// runs while the windows are idle.
int TimeToNextDispatch();

// The controls, each with its painting and its default procedure.
void PaintControl(Display& display, Window& window, cairo_surface_t* surface);
// The pixel size of the dialog font's cell for the display.
void SelectDialogFont(Display& display, cairo_t* cr);
LRESULT TrackbarMessage(Window& trackbar, UINT message, LPARAM lParam);
void TrackbarPointer(Window& trackbar, UINT message, int x, int y);
bool TrackbarKey(Window& trackbar, uint32_t keysym, bool press);
// One page toward the pointer held on the channel.
void TrackbarPage(Window& trackbar);
LRESULT EditMessage(Window& edit, UINT message, WPARAM wParam, LPARAM lParam);
void EditPointer(Display& display, Window& edit, UINT message, int x, int y, uint16_t state);
bool EditKey(Display& display, Window& edit, uint32_t keysym, uint16_t state,
             const std::string& typed);
void EditPaste(Window& edit, const std::string& text);
LRESULT ButtonMessage(Window& button, UINT message, LPARAM lParam);
void ButtonPointer(Window& button, UINT message, int x, int y);
// A message box's keys: Enter and Space press the focused button, Escape cancels, Tab and the
// arrows move between the buttons.
void MessageBoxKey(Window& box, uint32_t keysym, bool shift);
// The buttons of a message box, in their order.
std::vector<Window*> BoxButtons(const Window& box);

}  // namespace platform::x11
