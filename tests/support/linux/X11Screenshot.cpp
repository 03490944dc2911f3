// x11_screenshot WINDOW FILE.png: saves what an X window (its id, decimal or 0x-hex) shows on
// the display DISPLAY names, children included, as a PNG file. For the tests of real hosts.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/drawing/PngEncoder.h"
#include "tests/support/HostWindow.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: x11_screenshot WINDOW FILE.png\n");
    return 2;
  }
  const auto window = static_cast<uintptr_t>(std::strtoul(argv[1], nullptr, 0));
  const WindowPicture picture = CaptureWindow(reinterpret_cast<HWND>(window));
  if (picture.pixels.empty()) {
    std::fprintf(stderr, "x11_screenshot: window %s cannot be read (not shown, or not 24-bit)\n",
                 argv[1]);
    return 1;
  }
  std::string error;
  if (!WritePngFile(argv[2], picture.width, picture.height, picture.pixels, error)) {
    std::fprintf(stderr, "x11_screenshot: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
