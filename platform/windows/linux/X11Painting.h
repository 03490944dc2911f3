// What the X11 window layer's controls draw with: Cairo in the colours of the platform's light
// theme, frames, the focus rectangle and text in the dialog font.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

#include "X11Layer.h"

namespace platform::x11 {

struct Colour {
  double red, green, blue;
};

constexpr Colour Rgb(uint32_t value) {
  return {((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0};
}

constexpr Colour kFace = Rgb(0xF5F5F5);
constexpr Colour kWhite = Rgb(0xFFFFFF);
constexpr Colour kBlack = Rgb(0x000000);
constexpr Colour kEdge = Rgb(0xAEAEAE);  // trackbar channel and thumb outlines
constexpr Colour kShadow = Rgb(0xA6A6A6);
constexpr Colour kDarkShadow = Rgb(0x6A6A6A);
constexpr Colour kLight = Rgb(0xE3E3E3);
constexpr Colour kFocusDots = Rgb(0x0A0A0A);
constexpr Colour kHighlight = Rgb(0x0078D7);
constexpr Colour kThumbPressed = Rgb(0xCCE4F7);
constexpr Colour kWarningYellow = Rgb(0xF8C600);

void SetColour(cairo_t* cr, Colour colour);
void Fill(cairo_t* cr, double left, double top, double right, double bottom, Colour colour);
void Frame(cairo_t* cr, int left, int top, int right, int bottom, Colour colour);
// The focus rectangle: every other pixel of the frame.
void FocusDots(cairo_t* cr, int left, int top, int right, int bottom);
double TextWidth(cairo_t* cr, const std::string& text);
// Text with the top of its cell at top.
void Text(cairo_t* cr, double left, double top, const std::string& text, Colour colour);
// The text's lines, without their line breaks.
std::vector<std::string> Lines(const std::string& text);
// Whether the control shows the keyboard focus.
bool HasFocus(const Window& window);

inline int ClientWidth(const Window& window) { return window.rect.right - window.rect.left; }
inline int ClientHeight(const Window& window) { return window.rect.bottom - window.rect.top; }

void PaintTrackbar(cairo_t* cr, const Window& trackbar);
void PaintEdit(Display& display, cairo_t* cr, Window& edit);
void PaintStatic(Display& display, cairo_t* cr, const Window& label);
void PaintButton(cairo_t* cr, const Window& button);
void PaintMessageBox(Display& display, cairo_t* cr, const Window& box);

}  // namespace platform::x11
