// The user's keys and pointer as real X input (XTest), sent from the host's connection. Each
// call returns once the X server has taken the input and the window layer has handled it
// (the host's notifications wait for its Pump).
#pragma once

#include <cstdint>
#include <string>

#include "platform/windows/WindowSystem.h"

namespace user_input {

// Moves the pointer to (x, y) in the window's client pixels.
void MoveTo(HWND window, int x, int y);
// Presses or releases a mouse button where the pointer is: 1 left, 2 middle, 3 right.
void Button(int button, bool press);
void Click(HWND window, int x, int y, int button = 1);
// Presses the button at the start, moves in steps to the end, and releases it there.
void Drag(HWND window, int fromX, int fromY, int toX, int toY, int steps = 8);
// Presses and releases the key (an X keysym), with Shift or Ctrl held when asked.
void Key(uint32_t keysym, bool shift = false, bool control = false);
// Types the characters of text (ASCII), with Shift where a character needs it.
void Type(const std::string& text);

// X keysyms of the keys the tests use.
constexpr uint32_t kTab = 0xFF09;
constexpr uint32_t kReturn = 0xFF0D;
constexpr uint32_t kEscape = 0xFF1B;
constexpr uint32_t kBackSpace = 0xFF08;
constexpr uint32_t kDelete = 0xFFFF;
constexpr uint32_t kHome = 0xFF50;
constexpr uint32_t kLeft = 0xFF51;
constexpr uint32_t kUp = 0xFF52;
constexpr uint32_t kRight = 0xFF53;
constexpr uint32_t kDown = 0xFF54;
constexpr uint32_t kPageUp = 0xFF55;
constexpr uint32_t kPageDown = 0xFF56;
constexpr uint32_t kEnd = 0xFF57;

}  // namespace user_input
