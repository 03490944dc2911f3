// What the settings window tests look at, on both builds: the notifications the host receives
// and the chart's grid lines as shown on screen.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/HostWindow.h"

// The notifications posted to the host since the last look; each must be the settings-changed
// one from window.
inline int SettingsChangedNotifications(CHostWindow& host, HWND window) {
  int count = 0;
  for (const PostedCommand& command : host.Pump()) {
    EXPECT_EQ(command.wParam, static_cast<WPARAM>(0x04000000));
    EXPECT_EQ(command.lParam, reinterpret_cast<LPARAM>(window));
    ++count;
  }
  return count;
}

// The columns of the chart's vertical grey grid lines (the first of each run of columns mostly
// grey), once it has painted; this runs the message loop, so look at the notifications first.
inline std::vector<int> ChartGridColumns(CHostWindow& host, HWND chart) {
  constexpr uint32_t kGrey = 0x969696;
  host.Pump();
  const WindowPicture picture = CaptureWindow(chart);
  std::vector<int> columns;
  bool previous = false;
  for (int x = 0; x < picture.width; ++x) {
    int grey = 0;
    for (int y = 0; y < picture.height; ++y) grey += picture.Pixel(x, y) == kGrey;
    const bool line = grey > picture.height / 3;
    if (line && !previous) columns.push_back(x);
    previous = line;
  }
  return columns;
}
