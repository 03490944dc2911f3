// A host's side of the window system in tests: a top-level window to put settings windows in,
// its message loop, and the message boxes shown meanwhile, seen and closed at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/windows/WindowSystem.h"

struct PostedCommand {
  WPARAM wParam;
  LPARAM lParam;
};

class CHostWindow {
 public:
  CHostWindow(int width = 640, int height = 300);
  ~CHostWindow();
  CHostWindow(const CHostWindow&) = delete;
  CHostWindow& operator=(const CHostWindow&) = delete;

  HWND Handle() const { return window_; }
  void Destroy();
  // Makes it the active window, which the keyboard focus belongs to.
  void Activate();

  // Runs the message loop until nothing is left to do, painting included; returns the
  // WM_COMMAND messages that were posted to this window, oldest first.
  std::vector<PostedCommand> Pump();

 private:
  HWND window_;
};

struct ShownMessageBox {
  std::u16string text;
  bool exclamation;  // shown with the exclamation icon
};

// While it exists, every message box of this thread is recorded and closed with OK.
class CMessageBoxWatch {
 public:
  CMessageBoxWatch();
  ~CMessageBoxWatch();
  CMessageBoxWatch(const CMessageBoxWatch&) = delete;
  CMessageBoxWatch& operator=(const CMessageBoxWatch&) = delete;

  // The boxes shown since the last call.
  std::vector<ShownMessageBox> Take();
};

// What a window shows on screen: width x height pixels, row by row, each 0xRRGGBB.
struct WindowPicture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  uint32_t Pixel(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The window's client area as shown on screen, children included.
WindowPicture CaptureWindow(HWND window);

std::u16string ToU16(const platform::WindowText& text);
platform::WindowText FromU16(const std::u16string& text);
