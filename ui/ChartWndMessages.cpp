// The chart as a window: painting in the erase-background step, and zooming with the mouse.
// The handlers change only the view state; painting draws it after they invalidate.
#include <algorithm>
#include <iterator>

#include "ui/ChartWnd.h"

namespace {

// The pointer position of a mouse message; negative outside the window while captured.
PixelPoint PointerOf(const WindowMessage& message) {
  return {static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(message.lParam))),
          static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(message.lParam)))};
}

}  // namespace

const MessageMapEntry CChartWnd::kMessageEntries[] = {
    OnMessage<&CChartWnd::OnEraseBkgndMessage>(WM_ERASEBKGND),
    OnMessage<&CChartWnd::OnLButtonDown>(WM_LBUTTONDOWN),
    OnMessage<&CChartWnd::OnMouseMove>(WM_MOUSEMOVE),
    OnMessage<&CChartWnd::OnLButtonUp>(WM_LBUTTONUP),
    OnMessage<&CChartWnd::OnRButtonUp>(WM_RBUTTONUP),
};

const MessageMap CChartWnd::kMessageMap = {nullptr, kMessageEntries, std::size(kMessageEntries)};

bool CChartWnd::OnEraseBkgndMessage(const WindowMessage& message, LRESULT& result) {
  const platform::WindowRect client = GetClientRect();
  result = OnEraseBkgnd(reinterpret_cast<PlatformDrawContext>(message.wParam), client.right,
                        client.bottom);
  return true;
}

CChartWnd::PlotLimits CChartWnd::PlotArea(int height) const {
  return {(xHigh - xLow) * xScale, (height - kAxisBottom) - (yHigh - yLow) * yScale};
}

bool CChartWnd::OnLButtonDown(const WindowMessage& message, LRESULT&) {
  const platform::WindowRect client = GetClientRect();
  const PlotLimits plot = PlotArea(client.bottom);
  const PixelPoint p = PointerOf(message);
  if (p.x >= kAxisLeft && p.x < plot.right + kAxisLeft && p.y >= plot.top &&
      p.y <= client.bottom - kAxisBottom - 1) {
    selStart = selEnd = p;
    selecting = true;
    platform::SetCapture(GetSafeHwnd());
  }
  return false;
}

bool CChartWnd::OnMouseMove(const WindowMessage& message, LRESULT&) {
  if (!selecting) return false;
  const platform::WindowRect client = GetClientRect();
  const PlotLimits plot = PlotArea(client.bottom);
  const PixelPoint p = PointerOf(message);
  // Held inside the plot area on the right, top and bottom; the left is not limited.
  selEnd.x = p.x < plot.right + kAxisLeft ? p.x : static_cast<int32_t>(plot.right + kAxisLeft - 1);
  const int32_t y = std::min(p.y, client.bottom - kAxisBottom - 1);
  selEnd.y = y >= plot.top ? y : static_cast<int32_t>(plot.top);
  Invalidate(true);
  return false;
}

bool CChartWnd::OnLButtonUp(const WindowMessage&, LRESULT&) {
  if (selecting) {
    selecting = false;
    if (selStart.x < selEnd.x)
      ApplySelection();
    else
      ResetView();
  }
  selecting = false;
  platform::ReleaseCapture();
  Invalidate(true);
  return false;
}

bool CChartWnd::OnRButtonUp(const WindowMessage&, LRESULT&) {
  selecting = false;
  platform::ReleaseCapture();
  Invalidate(true);
  return false;
}

void CChartWnd::ApplySelection() {
  const platform::WindowRect client = GetClientRect();
  if (graph->response.GetCount() == 0) return;
  const int32_t x0 = xLow;
  const int32_t y0 = yLow;
  const double axisY = client.bottom - kAxisBottom;
  // The last grid lines strictly left of the start and strictly below the moving corner, and
  // the first ones at or beyond the moving corner and at or above the start.
  int32_t k = 0;
  while (selStart.x > k * xScale + kAxisLeft) ++k;
  xLow = x0 + k - 1;
  while (selEnd.x > k * xScale + kAxisLeft) ++k;
  xHigh = x0 + k;
  int32_t j = 0;
  while (axisY - j * yScale > selEnd.y) ++j;
  yLow = y0 + j - 1;
  while (axisY - j * yScale > selStart.y) ++j;
  yHigh = y0 + j;
}
