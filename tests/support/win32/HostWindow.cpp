/*
 * Provides the host window, message loop, box watch and screen capture on the Win32 API.
 * Everything happens on the test's thread: Pump takes that thread's messages, and a hook on the
 * same thread records message boxes as they are activated. The hook procedure reaches the current
 * watch through file-level variables, so one watch can exist at a time.
 */
#include "tests/support/HostWindow.h"

namespace {

const wchar_t kHostClass[] = L"BandRejectTestHost";

HWND MakeHostWindow(int width, int height) {
  // A class name can be registered only once per module, so the static runs this for the first
  // window alone.
  static const ATOM registered = [] {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kHostClass;
    return RegisterClassW(&windowClass);
  }();
  (void)registered;
  // Grows the wanted client size by the frame. Left and top turn negative, so the outer size is a
  // difference.
  RECT frame = {0, 0, width, height};
  AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
  HWND window = CreateWindowExW(0, kHostClass, L"Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
  SetForegroundWindow(window);
  return window;
}

// The watch in force: message boxes are seen when they are activated, closed by a posted OK.
std::vector<ShownMessageBox>* watched = nullptr;
HHOOK hook = nullptr;

LRESULT CALLBACK WatchProcedure(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE && watched != nullptr) {
    HWND box = reinterpret_cast<HWND>(wParam);
    wchar_t className[16] = {};
    GetClassNameW(box, className, 16);
    if (lstrcmpW(className, L"#32770") == 0) {
      wchar_t text[512] = {};
      // The text's control id in the platform's message box.
      GetDlgItemTextW(box, 0xFFFF, text, 512);
      // System icons are shared, so loading one again gives the same handle and comparing handles
      // is enough.
      const HICON exclamation = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_EXCLAMATION));
      bool shown = false;
      for (int iconId : {0x0014, 0x0440}) {
        HWND icon = GetDlgItem(box, iconId);
        if (icon != nullptr &&
            reinterpret_cast<HICON>(SendMessageW(icon, STM_GETICON, 0, 0)) == exclamation)
          shown = true;
      }
      ShownMessageBox seen;
      for (const wchar_t* c = text; *c != 0; ++c) seen.text.push_back(static_cast<char16_t>(*c));
      seen.exclamation = shown;
      watched->push_back(seen);
      // Posted, not sent: the box is still being activated and takes the OK from its own message
      // loop afterwards.
      PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
  }
  // The result must be passed on, as a nonzero value would prevent the activation.
  return CallNextHookEx(hook, code, wParam, lParam);
}

std::vector<ShownMessageBox> boxes;

}  // namespace

CHostWindow::CHostWindow(int width, int height) : window_(MakeHostWindow(width, height)) {}

CHostWindow::~CHostWindow() { Destroy(); }

void CHostWindow::Destroy() {
  // The handle is kept after destruction, so this test makes a second call harmless.
  if (IsWindow(window_)) DestroyWindow(window_);
}

void CHostWindow::Activate() {
  SetForegroundWindow(window_);
  SetActiveWindow(window_);
}

std::vector<PostedCommand> CHostWindow::Pump() {
  std::vector<PostedCommand> commands;
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    // Commands to the host are collected instead of dispatched. Only posted ones appear here; sent
    // ones go straight to the window procedure.
    if (message.hwnd == window_ && message.message == WM_COMMAND) {
      commands.push_back({message.wParam, message.lParam});
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return commands;
}

CMessageBoxWatch::CMessageBoxWatch() {
  boxes.clear();
  watched = &boxes;
  // A hook limited to a thread of this process needs no module handle.
  hook = SetWindowsHookExW(WH_CBT, WatchProcedure, nullptr, GetCurrentThreadId());
}

CMessageBoxWatch::~CMessageBoxWatch() {
  UnhookWindowsHookEx(hook);
  hook = nullptr;
  watched = nullptr;
}

std::vector<ShownMessageBox> CMessageBoxWatch::Take() {
  std::vector<ShownMessageBox> taken;
  taken.swap(boxes);
  return taken;
}

std::u16string ToU16(const platform::WindowText& text) {
  return std::u16string(text.begin(), text.end());
}

platform::WindowText FromU16(const std::u16string& text) {
  return platform::WindowText(text.begin(), text.end());
}

WindowPicture CaptureWindow(HWND window) {
  WindowPicture picture;
  RECT client = {};
  GetClientRect(window, &client);
  picture.width = client.right;
  picture.height = client.bottom;
  if (picture.width <= 0 || picture.height <= 0) return picture;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = picture.width;
  info.bmiHeader.biHeight = -picture.height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(window);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, picture.width, picture.height, screen, 0, 0, SRCCOPY);
  // GDI may batch drawing calls, so the copy must be finished before the bits are read directly.
  GdiFlush();
  const auto* pixels = static_cast<const uint32_t*>(bits);
  // The bits belong to the bitmap and are copied out before it is deleted; 32-bit rows have no
  // padding.
  picture.pixels.assign(pixels, pixels + static_cast<std::size_t>(picture.width) * picture.height);
  for (uint32_t& pixel : picture.pixels) pixel &= 0xFFFFFFu;
  // A bitmap has to be deselected before it can be deleted.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, screen);
  return picture;
}
