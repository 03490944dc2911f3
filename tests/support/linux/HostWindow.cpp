#include "tests/support/HostWindow.h"

#include "platform/RasterImage.h"
#include "platform/linux/MemoryWindows.h"

CHostWindow::CHostWindow(int width, int height)
    : window_(platform::memory::CreateTopLevelWindow(width, height)) {}

CHostWindow::~CHostWindow() { Destroy(); }

void CHostWindow::Destroy() {
  if (platform::IsWindow(window_)) platform::DestroyWindow(window_);
}

// The in-memory windows have one focus for all.
void CHostWindow::Activate() {}

std::vector<PostedCommand> CHostWindow::Pump() {
  std::vector<PostedCommand> commands;
  platform::memory::PostedMessage message;
  while (platform::memory::PeekPostedMessage(message)) {
    if (message.window == window_ && message.message == WM_COMMAND)
      commands.push_back({message.wParam, message.lParam});
    else
      platform::SendToWindow(message.window, message.message, message.wParam, message.lParam);
  }
  platform::memory::PaintInvalidWindows();
  return commands;
}

CMessageBoxWatch::CMessageBoxWatch() { platform::memory::ClearShownMessageBoxes(); }

CMessageBoxWatch::~CMessageBoxWatch() { platform::memory::ClearShownMessageBoxes(); }

std::vector<ShownMessageBox> CMessageBoxWatch::Take() {
  std::vector<ShownMessageBox> boxes;
  for (const auto& box : platform::memory::ShownMessageBoxes())
    boxes.push_back({ToU16(box.text), (box.flags & 0xF0) == MB_ICONEXCLAMATION});
  platform::memory::ClearShownMessageBoxes();
  return boxes;
}

std::u16string ToU16(const platform::WindowText& text) { return text; }
platform::WindowText FromU16(const std::u16string& text) { return text; }

WindowPicture CaptureWindow(HWND window) {
  WindowPicture picture;
  const CRasterImage* pixels = platform::memory::WindowPixels(window);
  if (pixels == nullptr) return picture;
  picture.width = pixels->Width();
  picture.height = pixels->Height();
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) picture.pixels.push_back(pixels->Pixel(x, y));
  return picture;
}
