// The control objects that a dialog binds to its controls.
#pragma once

#include "ui/framework/Wnd.h"

class CSliderCtrl : public CWnd {
 public:
  void SetRange(int32_t min, int32_t max, bool redraw) {
    SendMessage(TBM_SETRANGEMIN, 0, min);
    SendMessage(TBM_SETRANGEMAX, redraw ? 1 : 0, max);
  }
  // Moves the thumb, with redraw.
  void SetPos(int32_t position) { SendMessage(TBM_SETPOS, 1, position); }
  int32_t GetPos() const { return static_cast<int32_t>(SendMessage(TBM_GETPOS, 0, 0)); }
};

class CEdit : public CWnd {};

class CStatic : public CWnd {};
