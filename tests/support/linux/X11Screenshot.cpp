// x11_screenshot WINDOW FILE.png: saves what an X window (its id, decimal or 0x-hex) shows on
// the display DISPLAY names, children included, as a PNG file. For the tests of real hosts.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/PngEncoder.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: x11_screenshot WINDOW FILE.png\n");
    return 2;
  }
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection)) {
    std::fprintf(stderr, "x11_screenshot: no X display\n");
    return 1;
  }
  const auto window = static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0));
  xcb_get_geometry_reply_t* geometry =
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
  if (geometry == nullptr) {
    std::fprintf(stderr, "x11_screenshot: no window %s\n", argv[1]);
    return 1;
  }
  const int width = geometry->width;
  const int height = geometry->height;
  std::free(geometry);
  xcb_get_image_reply_t* image = xcb_get_image_reply(
      connection,
      xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0,
                    static_cast<uint16_t>(width), static_cast<uint16_t>(height), ~0u),
      nullptr);
  if (image == nullptr || xcb_get_image_data_length(image) < width * height * 4) {
    std::fprintf(stderr, "x11_screenshot: the window cannot be read (not shown, or not 24-bit)\n");
    return 1;
  }
  std::vector<uint32_t> pixels(static_cast<std::size_t>(width) * height);
  std::memcpy(pixels.data(), xcb_get_image_data(image), pixels.size() * 4);
  for (uint32_t& pixel : pixels) pixel &= 0xFFFFFFu;
  std::free(image);
  xcb_disconnect(connection);
  const std::vector<uint8_t> png = EncodePng(width, height, pixels);
  std::FILE* file = std::fopen(argv[2], "wb");
  if (file == nullptr || std::fwrite(png.data(), 1, png.size(), file) != png.size() ||
      std::fclose(file) != 0) {
    std::fprintf(stderr, "x11_screenshot: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
