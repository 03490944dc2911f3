// The X11 window layer's vertical trackbar: its channel and thumb, dragging the thumb, paging
// while the channel is held, and the keys.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "X11Layer.h"
#include "X11Painting.h"

namespace platform::x11 {
namespace {

// The trackbar's layout along its height, in pixels at 96 dots per inch: the channel keeps 8
// pixels clear at each end, and the thumb, 11 pixels long and 18 wide, travels with its center
// over the channel less half a thumb. On a finer screen each is as much larger.
struct TrackbarLayout {
  int channelInset, channelLeft, channelWidth, thumbLength, thumbLeft, thumbWidth;
};

TrackbarLayout Layout() {
  return {ScaledPixels(8),  ScaledPixels(10), ScaledPixels(4),
          ScaledPixels(11), ScaledPixels(5),  ScaledPixels(18)};
}

// A held press on the channel pages again after half a second, then ten times a second.
constexpr int kFirstRepeat = 500;

// Trackbar geometry: the thumb center's travel, top and bottom, in client pixels.
struct Travel {
  int top;
  int bottom;
};

Travel TravelOf(const Window& trackbar) {
  const TrackbarLayout layout = Layout();
  const int top = layout.channelInset + layout.thumbLength / 2;
  return {top,
          std::max(top, ClientHeight(trackbar) - layout.channelInset - 1 - layout.thumbLength / 2)};
}

int ThumbCenter(const Window& trackbar) {
  const Travel travel = TravelOf(trackbar);
  const int range = trackbar.rangeMax - trackbar.rangeMin;
  if (range <= 0) return travel.top;
  return travel.top +
         static_cast<int>(std::lround(static_cast<double>(trackbar.position - trackbar.rangeMin) *
                                      (travel.bottom - travel.top) / range));
}

int PositionAt(const Window& trackbar, int center) {
  const Travel travel = TravelOf(trackbar);
  if (travel.bottom <= travel.top) return trackbar.rangeMin;
  const double share = static_cast<double>(center - travel.top) / (travel.bottom - travel.top);
  const int position =
      trackbar.rangeMin +
      static_cast<int>(std::lround(share * (trackbar.rangeMax - trackbar.rangeMin)));
  return std::clamp(position, trackbar.rangeMin, std::max(trackbar.rangeMin, trackbar.rangeMax));
}

int PageSize(const Window& trackbar) {
  return std::max(1, (trackbar.rangeMax - trackbar.rangeMin) / 5);
}

}  // namespace

void PaintTrackbar(cairo_t* cr, const Window& trackbar) {
  const TrackbarLayout layout = Layout();
  const int width = ClientWidth(trackbar);
  const int height = ClientHeight(trackbar);
  Fill(cr, 0, 0, width, height, kFace);
  const int channelRight = layout.channelLeft + layout.channelWidth;
  Fill(cr, layout.channelLeft, layout.channelInset, channelRight, height - layout.channelInset,
       kWhite);
  Frame(cr, layout.channelLeft, layout.channelInset, channelRight, height - layout.channelInset,
        kEdge);
  const int top = ThumbCenter(trackbar) - layout.thumbLength / 2;
  const int bottom = top + layout.thumbLength;
  const int left = layout.thumbLeft;
  const int right = left + layout.thumbWidth;
  Fill(cr, left, top, right, bottom, trackbar.dragging ? kThumbPressed : kWhite);
  Frame(cr, left, top, right, bottom, kEdge);
  // Rounded corners.
  for (int x : {left, right - 1})
    for (int y : {top, bottom - 1}) Fill(cr, x, y, x + 1, y + 1, kFace);
  if (HasFocus(trackbar)) FocusDots(cr, 0, 0, width, height);
}

// The trackbar's own default procedure: its range and position, and the pointer.
LRESULT TrackbarMessage(Window& trackbar, UINT message, LPARAM lParam) {
  const int value = static_cast<int>(lParam);
  switch (message) {
    case TBM_GETPOS:
      return trackbar.position;
    case TBM_GETRANGEMIN:
      return trackbar.rangeMin;
    case TBM_GETRANGEMAX:
      return trackbar.rangeMax;
    case TBM_SETPOS:
      trackbar.position =
          std::clamp(value, trackbar.rangeMin, std::max(trackbar.rangeMin, trackbar.rangeMax));
      trackbar.invalid = true;
      return 0;
    case TBM_SETRANGEMIN:
      trackbar.rangeMin = value;
      trackbar.position = std::max(trackbar.position, value);
      trackbar.invalid = true;
      return 0;
    case TBM_SETRANGEMAX:
      trackbar.rangeMax = value;
      trackbar.position = std::min(trackbar.position, value);
      trackbar.invalid = true;
      return 0;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
      TrackbarPointer(trackbar, message, static_cast<int16_t>(LOWORD(lParam)),
                      static_cast<int16_t>(HIWORD(lParam)));
      return 0;
  }
  return 0;
}

void TrackbarPointer(Window& trackbar, UINT message, int, int y) {
  const HWND handle = HandleOf(trackbar.xid);
  if (message == WM_LBUTTONDOWN) {
    SetFocus(handle);
    const int center = ThumbCenter(trackbar);
    if (std::abs(y - center) <= Layout().thumbLength / 2) {
      trackbar.dragging = true;
      trackbar.dragOffset = y - center;
      SetCapture(handle);
    } else {
      // A press on the channel pages toward the pointer, and again while it is held.
      trackbar.paging = true;
      trackbar.pagingUp = y < center;
      trackbar.dragOffset = y;
      SetCapture(handle);
      TrackbarPage(trackbar);
      StartRepeat(handle, kFirstRepeat);
    }
    trackbar.invalid = true;
    return;
  }
  if (message == WM_MOUSEMOVE && trackbar.paging) {
    trackbar.dragOffset = y;
    return;
  }
  if (message == WM_MOUSEMOVE && trackbar.dragging) {
    const int position = PositionAt(trackbar, y - trackbar.dragOffset);
    if (position != trackbar.position) {
      trackbar.position = position;
      trackbar.invalid = true;
      Scroll(trackbar, TB_THUMBTRACK);
    }
    return;
  }
  if (message == WM_LBUTTONUP) {
    if (trackbar.dragging) {
      trackbar.dragging = false;
      trackbar.invalid = true;
      ReleaseCapture();
      Scroll(trackbar, TB_THUMBPOSITION);
      if (Find(handle) != nullptr) Scroll(trackbar, TB_ENDTRACK);
    } else if (trackbar.paging) {
      trackbar.paging = false;
      StopRepeat();
      ReleaseCapture();
      Scroll(trackbar, TB_ENDTRACK);
    }
  }
}

void TrackbarPage(Window& trackbar) {
  // The way the press began, until the thumb is under the pointer or past it.
  const int pointer = trackbar.dragOffset;
  const int center = ThumbCenter(trackbar);
  const bool up = trackbar.pagingUp;
  const int half = Layout().thumbLength / 2;
  if (up ? pointer >= center - half : pointer <= center + half) return;
  const int page = PageSize(trackbar);
  SendToWindow(HandleOf(trackbar.xid), TBM_SETPOS, 1, trackbar.position + (up ? -page : page));
  Scroll(trackbar, up ? TB_PAGEUP : TB_PAGEDOWN);
}

bool TrackbarKey(Window& trackbar, uint32_t keysym, bool press) {
  UINT code;
  int position;
  const int page = PageSize(trackbar);
  switch (keysym) {
    case 0xFF52:  // Up
    case 0xFF51:  // Left
      code = TB_LINEUP;
      position = trackbar.position - 1;
      break;
    case 0xFF54:  // Down
    case 0xFF53:  // Right
      code = TB_LINEDOWN;
      position = trackbar.position + 1;
      break;
    case 0xFF55:  // Page Up
      code = TB_PAGEUP;
      position = trackbar.position - page;
      break;
    case 0xFF56:  // Page Down
      code = TB_PAGEDOWN;
      position = trackbar.position + page;
      break;
    case 0xFF50:  // Home
      code = TB_TOP;
      position = trackbar.rangeMin;
      break;
    case 0xFF57:  // End
      code = TB_BOTTOM;
      position = trackbar.rangeMax;
      break;
    default:
      return false;
  }
  if (!press) {
    // Releasing the key ends the gesture.
    Scroll(trackbar, TB_ENDTRACK);
    return true;
  }
  SendToWindow(HandleOf(trackbar.xid), TBM_SETPOS, 1, position);
  Scroll(trackbar, code);
  return true;
}

}  // namespace platform::x11
