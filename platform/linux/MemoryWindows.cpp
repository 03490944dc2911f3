// The in-memory window system of the Linux build: windows with ids, classes, texts and
// rectangles, the three control classes the settings window uses (trackbar, edit, static) with
// the behaviour it relies on, message delivery, one posted-message queue, focus, mouse capture
// and a record of the message boxes. A shared library, so that the plug-in and its host see the
// same windows.
#include "platform/linux/MemoryWindows.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <unordered_set>

#include "platform/RasterImage.h"

// One window; the pointer to it serves as its handle. NewWindow allocates it and Destroy frees it,
// and these two also keep the parent's child list in step with the parent pointer.
struct PlatformWindow {
  PlatformWindow* parent = nullptr;
  std::vector<PlatformWindow*> children;  // in creation order
  int id = 0;
  platform::WindowText className;
  platform::WindowText text;
  uint32_t style = 0;
  platform::WindowRect rect{};  // in the parent's client pixels
  // Not owned; when null, or when it declines a message, DefaultMessage answers.
  platform::IWindowTarget* target = nullptr;
  bool destroying = false;
  // Waits for a WM_PAINT; erase asks that painting to send WM_ERASEBKGND as well. Both start
  // false, so a new window is first painted after ShowWindow or an invalidation.
  bool invalid = false;
  bool erase = false;
  // Trackbar.
  int rangeMin = 0;
  int rangeMax = 100;
  int position = 0;
  // Edit.
  std::size_t selectionStart = 0;
  std::size_t selectionEnd = 0;
  // What the window shows, made at its first painting; the device context of its painting.
  std::unique_ptr<CRasterImage> pixels;
};

namespace platform {
namespace {

const WindowText kDialogClass = BANDREJECT_TEXT("#32770");
const WindowText kTrackbarClass = BANDREJECT_TEXT("msctls_trackbar32");
const WindowText kEditClass = BANDREJECT_TEXT("Edit");
const WindowText kStaticClass = BANDREJECT_TEXT("Static");
const WindowText kChildClass = BANDREJECT_TEXT("BandRejectWindow");
const WindowText kTopLevelClass = BANDREJECT_TEXT("BandRejectHost");

struct WindowSystem {
  std::unordered_set<HWND> live;
  std::deque<memory::PostedMessage> posted;
  std::vector<memory::ShownMessageBox> messageBoxes;
  HWND focus = nullptr;
  HWND capture = nullptr;
};

// One instance for the process, made at first use. Nothing locks it, so the window functions
// belong on one thread.
WindowSystem& System() {
  static WindowSystem system;
  return system;
}

// value × numerator ÷ denominator, rounded half away from zero, as the platform scales dialog
// units.
int ScaleRounded(int value, int numerator, int denominator) {
  const int scaled = value * numerator;
  // Adding half before the division rounds: 1 × 6 ÷ 4 is (6 + 2) ÷ 4 = 2. Negative values are
  // scaled as positive ones, since integer division cuts towards zero, so -1 gives -2.
  const int half = denominator / 2;
  return scaled >= 0 ? (scaled + half) / denominator : -((-scaled + half) / denominator);
}

bool Live(HWND window) { return window != nullptr && System().live.count(window) != 0; }

bool ClassIs(HWND window, const WindowText& name) {
  const WindowText& own = window->className;
  return own.size() == name.size() &&
         std::equal(own.begin(), own.end(), name.begin(), [](PluginChar a, PluginChar b) {
           auto lower = [](PluginChar c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
           return lower(a) == lower(b);
         });
}

// Sends no message and marks nothing for painting; the target stays null until the caller sets it.
HWND NewWindow(HWND parent, const WindowText& className, const WindowText& text, int id,
               uint32_t style, const WindowRect& rect) {
  auto window = std::make_unique<PlatformWindow>();
  window->parent = parent;
  window->className = className;
  window->text = text;
  window->id = id;
  window->style = style;
  window->rect = rect;
  HWND handle = window.release();
  System().live.insert(handle);
  if (parent != nullptr) parent->children.push_back(handle);
  return handle;
}

void NotifyParent(HWND control, UINT code) {
  if (control->parent == nullptr) return;
  // The code goes in the upper 16 bits and the id in the lower: code 2 from id 5 is 0x20005. The
  // cast to 16 bits keeps a negative id from spilling over the code.
  const WPARAM wParam = (static_cast<WPARAM>(code) << 16) | static_cast<uint16_t>(control->id);
  SendToWindow(control->parent, WM_COMMAND, wParam, reinterpret_cast<LPARAM>(control));
}

LRESULT TrackbarMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const int value = static_cast<int>(lParam);
  switch (message) {
    case TBM_GETPOS:
      return window->position;
    case TBM_GETRANGEMIN:
      return window->rangeMin;
    case TBM_GETRANGEMAX:
      return window->rangeMax;
    case TBM_SETPOS:
      // The inner maximum keeps the bounds in order, which std::clamp requires; with a maximum
      // below the minimum the position becomes the minimum.
      window->position =
          std::clamp(value, window->rangeMin, std::max(window->rangeMin, window->rangeMax));
      return 0;
    case TBM_SETRANGEMIN:
      window->rangeMin = value;
      // A position of 10 moves to 20 when the minimum rises to 20; a falling maximum pushes it
      // down likewise.
      window->position = std::max(window->position, value);
      return 0;
    case TBM_SETRANGEMAX:
      window->rangeMax = value;
      window->position = std::min(window->position, value);
      return 0;
  }
  (void)wParam;
  return 0;
}

LRESULT EditMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case EM_GETSEL: {
      if (wParam != 0)
        *reinterpret_cast<uint32_t*>(wParam) = static_cast<uint32_t>(window->selectionStart);
      if (lParam != 0)
        *reinterpret_cast<uint32_t*>(lParam) = static_cast<uint32_t>(window->selectionEnd);
      // Selection 2 to 5 returns 0x50002, the end above the start.
      return static_cast<LRESULT>((window->selectionEnd << 16) | window->selectionStart);
    }
    case EM_SETSEL: {
      const std::size_t length = window->text.size();
      const auto start = static_cast<intptr_t>(wParam);
      if (start < 0) {
        window->selectionStart = window->selectionEnd;
        return 0;
      }
      // A negative end means the end of the text, so 0 and -1 select it all. In a text of 5, start
      // 9 and end 2 become 5 and 2, then swap to 2 and 5.
      const intptr_t end = lParam < 0 ? static_cast<intptr_t>(length) : lParam;
      std::size_t from = std::min<std::size_t>(static_cast<std::size_t>(start), length);
      std::size_t to = std::min<std::size_t>(static_cast<std::size_t>(end), length);
      if (from > to) std::swap(from, to);
      window->selectionStart = from;
      window->selectionEnd = to;
      return 0;
    }
    case WM_SETFOCUS:
      NotifyParent(window, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      NotifyParent(window, EN_KILLFOCUS);
      return 0;
  }
  return 0;
}

// What the platform's window procedures do with a message no target handled.
LRESULT DefaultMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETTEXT:
      window->text = reinterpret_cast<const PluginChar*>(lParam);
      if (ClassIs(window, kEditClass)) {
        // Like the platform's edit: the caret goes to the start, and the parent hears of it.
        window->selectionStart = window->selectionEnd = 0;
        // Sent last, since the parent may read the text back or destroy the control in its
        // handler.
        NotifyParent(window, EN_CHANGE);
      }
      return 1;
    case WM_PAINT:
      // Both marks are cleared before the erase message, so an invalidation made while painting
      // survives for the next pass.
      window->invalid = false;
      if (window->erase) {
        window->erase = false;
        const WindowRect client = GetClientRect(window);
        if (!window->pixels) {
          // A window without area still gets one pixel, so there is an image to draw on. The image
          // is kept for later paintings.
          window->pixels =
              std::make_unique<CRasterImage>(std::max(client.right, 1), std::max(client.bottom, 1));
        }
        SendToWindow(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(window->pixels->Context()), 0);
      }
      return 0;
  }
  if (ClassIs(window, kTrackbarClass)) return TrackbarMessage(window, message, wParam, lParam);
  if (ClassIs(window, kEditClass)) return EditMessage(window, message, wParam, lParam);
  return 0;
}

// A window that is shown on screen: it and all its ancestors are visible.
bool Shown(HWND window) {
  for (; window != nullptr; window = window->parent)
    if ((window->style & WS_VISIBLE) == 0) return false;
  return true;
}

// What a window that appears needs: itself and its children painted afresh.
void InvalidateTree(HWND window) {
  window->invalid = window->erase = true;
  for (HWND child : window->children) InvalidateTree(child);
}

// Takes a window down with its whole subtree: it gets WM_DESTROY before its children go and
// WM_NCDESTROY once they are gone, and its handle stays live through both.
void Destroy(HWND window) {
  if (!Live(window) || window->destroying) return;
  window->destroying = true;
  WindowSystem& system = System();
  if (system.capture == window) system.capture = nullptr;
  SendToWindow(window, WM_DESTROY, 0, 0);
  while (!window->children.empty()) Destroy(window->children.front());
  SendToWindow(window, WM_NCDESTROY, 0, 0);
  if (system.focus == window) system.focus = nullptr;
  if (window->parent != nullptr) {
    auto& siblings = window->parent->children;
    siblings.erase(std::find(siblings.begin(), siblings.end(), window));
  }
  // Done after the last message, so that posts made by the handlers go too; PeekPostedMessage then
  // never yields a message for a destroyed window.
  system.posted.erase(std::remove_if(system.posted.begin(), system.posted.end(),
                                     [window](const memory::PostedMessage& posted) {
                                       return posted.window == window;
                                     }),
                      system.posted.end());
  system.live.erase(window);
  delete window;
}

}  // namespace

HWND CreateDialogFromTemplate(const DialogTemplate& dialog, HWND parent, IWindowTarget* target) {
  // A child window needs a parent.
  if ((dialog.style & WS_CHILD) != 0 && !Live(parent)) return nullptr;
  HWND window = NewWindow(parent, kDialogClass, WindowText(), 0, dialog.style, {});
  window->rect = MapDialogRect(window, {0, 0, dialog.cx, dialog.cy});
  HWND firstTabStop = nullptr;
  for (std::size_t i = 0; i < dialog.controlCount; ++i) {
    const DialogControlTemplate& control = dialog.controls[i];
    // Corners are mapped, not sizes, so controls that touch in dialog units also touch in pixels.
    const WindowRect rect = MapDialogRect(
        window, {control.x, control.y, control.x + control.cx, control.y + control.cy});
    HWND child = NewWindow(window, control.className, control.caption, static_cast<int>(control.id),
                           control.style, rect);
    if (firstTabStop == nullptr && (control.style & WS_TABSTOP) != 0) firstTabStop = child;
  }
  // Set after the controls exist, so WM_INITDIALOG is the first message the target sees and its
  // handler can reach them through GetDlgItem.
  window->target = target;
  const LRESULT setFocus =
      SendToWindow(window, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTabStop), 0);
  if (!Live(window)) return nullptr;
  // A zero result means the handler chose the focus itself; without a target the result is zero as
  // well.
  if (setFocus != 0 && firstTabStop != nullptr && Live(firstTabStop)) SetFocus(firstTabStop);
  return window;
}

// Starts hidden, as its style lacks WS_VISIBLE, and needs a ShowWindow before it is painted.
HWND CreateChildWindow(HWND parent, int id, const WindowRect& rect, IWindowTarget* target) {
  if (!Live(parent)) return nullptr;
  HWND window = NewWindow(parent, kChildClass, WindowText(), id, WS_CHILD, rect);
  window->target = target;
  return window;
}

void DetachWindowTarget(HWND window) {
  if (Live(window)) window->target = nullptr;
}

void DestroyWindow(HWND window) { Destroy(window); }

bool IsWindow(HWND window) { return Live(window); }

LRESULT SendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!Live(window)) return 0;
  if (window->target != nullptr) {
    LRESULT result = 0;
    // A handled message returns without another look at the window, which the handler may have
    // destroyed; the test after it covers a handler that destroyed it and still returned false.
    if (window->target->OnWindowMessage(window, message, wParam, lParam, result)) return result;
    if (!Live(window)) return 0;
  }
  return DefaultMessage(window, message, wParam, lParam);
}

bool PostToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!Live(window)) return false;
  System().posted.push_back({window, message, wParam, lParam});
  return true;
}

HWND GetDlgItem(HWND dialog, int id) {
  if (!Live(dialog)) return nullptr;
  // Direct children only; among equal ids the one created first wins.
  for (HWND child : dialog->children)
    if (child->id == id) return child;
  return nullptr;
}

int GetDlgCtrlID(HWND window) { return Live(window) ? window->id : 0; }

HWND GetParent(HWND window) { return Live(window) ? window->parent : nullptr; }

HWND GetFirstChild(HWND window) {
  return Live(window) && !window->children.empty() ? window->children.front() : nullptr;
}

HWND GetNextSibling(HWND window) {
  if (!Live(window) || window->parent == nullptr) return nullptr;
  const auto& siblings = window->parent->children;
  // A live window with a parent is in its list, so the search succeeds and stepping one on is
  // valid.
  auto next = std::find(siblings.begin(), siblings.end(), window) + 1;
  return next != siblings.end() ? *next : nullptr;
}

WindowText GetWindowClass(HWND window) {
  return Live(window) ? window->className.substr(0, 255) : WindowText();
}

WindowText ReadWindowText(HWND window, std::size_t maxLength) {
  return Live(window) ? window->text.substr(0, maxLength) : WindowText();
}

void WriteWindowText(HWND window, const WindowText& text) {
  // Sent as a message so that the target can see it and an edit tells its parent; delivery is
  // immediate, so the borrowed pointer lasts.
  SendToWindow(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

WindowRect GetClientRect(HWND window) {
  if (!Live(window)) return {};
  return {0, 0, window->rect.right - window->rect.left, window->rect.bottom - window->rect.top};
}

WindowRect MapDialogRect(HWND, const WindowRect& rect) {
  using memory::kDialogBaseUnitX;
  using memory::kDialogBaseUnitY;
  // A horizontal unit is a quarter of the base width and a vertical one an eighth of the base
  // height; the same base serves for every window.
  return {ScaleRounded(rect.left, kDialogBaseUnitX, 4), ScaleRounded(rect.top, kDialogBaseUnitY, 8),
          ScaleRounded(rect.right, kDialogBaseUnitX, 4),
          ScaleRounded(rect.bottom, kDialogBaseUnitY, 8)};
}

void ShowWindow(HWND window, bool show) {
  if (!Live(window)) return;
  if (show) {
    window->style |= WS_VISIBLE;
    InvalidateTree(window);
  } else {
    window->style &= ~WS_VISIBLE;
  }
}

bool IsWindowVisible(HWND window) { return Live(window) && (window->style & WS_VISIBLE) != 0; }

void InvalidateWindow(HWND window, bool erase) {
  if (!Live(window)) return;
  window->invalid = true;
  // A request to erase stays until painted, even when a later call passes false.
  window->erase = window->erase || erase;
}

void RedrawWindowNow(HWND window) {
  InvalidateWindow(window, true);
  if (Shown(window)) SendToWindow(window, WM_PAINT, 0, 0);
}

HWND SetFocus(HWND window) {
  WindowSystem& system = System();
  HWND previous = system.focus;
  if (window != nullptr && !Live(window)) return nullptr;
  if (previous == window) return previous;
  // The old window hears first, while GetFocus still names it; the new one hears once the focus
  // has moved.
  if (previous != nullptr)
    SendToWindow(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  system.focus = window;
  if (window != nullptr) SendToWindow(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  return previous;
}

HWND GetFocus() { return System().focus; }

void SetCapture(HWND window) {
  if (Live(window)) System().capture = window;
}

void ReleaseCapture() { System().capture = nullptr; }

HWND GetCapture() { return System().capture; }

int ShowMessageBox(HWND owner, const WindowText& text, UINT flags) {
  // Nothing is shown and nobody is waited for; the answer is IDOK whatever buttons flags asks for.
  System().messageBoxes.push_back({owner, text, flags});
  return IDOK;
}

namespace memory {

HWND CreateTopLevelWindow(int width, int height) {
  return NewWindow(nullptr, kTopLevelClass, WindowText(), 0, WS_VISIBLE, {0, 0, width, height});
}

// Takes the oldest message off the queue without delivering it; message is untouched when the
// queue is empty.
bool PeekPostedMessage(PostedMessage& message) {
  auto& posted = System().posted;
  if (posted.empty()) return false;
  message = posted.front();
  posted.pop_front();
  return true;
}

void PaintInvalidWindows() {
  // Painting may invalidate again; each window is painted once per call.
  std::vector<HWND> invalid;
  // Gathered first, since handlers may create or destroy windows and so change the set under the
  // loop. The set has no order, so neither has the painting.
  for (HWND window : System().live)
    if (window->invalid && Shown(window)) invalid.push_back(window);
  // An earlier painting may have destroyed a later window.
  for (HWND window : invalid)
    if (Live(window)) SendToWindow(window, WM_PAINT, 0, 0);
}

const std::vector<ShownMessageBox>& ShownMessageBoxes() { return System().messageBoxes; }

void ClearShownMessageBoxes() { System().messageBoxes.clear(); }

std::size_t LiveWindowCount() { return System().live.size(); }

const CRasterImage* WindowPixels(HWND window) {
  // Null until a painting with erase has made the image, which goes with its window.
  return Live(window) ? window->pixels.get() : nullptr;
}

}  // namespace memory
}  // namespace platform
