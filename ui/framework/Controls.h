// The control objects that a dialog binds to its controls.
#pragma once

#include "ui/framework/Wnd.h"

class CSliderCtrl : public CWnd {
 public:
  void SetRange(int32_t min, int32_t max, bool redraw) {
    Send(TBM_SETRANGEMIN, 0, min);
    Send(TBM_SETRANGEMAX, redraw ? 1 : 0, max);
  }
  // Moves the thumb, with redraw.
  void SetPos(int32_t position) { Send(TBM_SETPOS, 1, position); }
  int32_t GetPos() const { return static_cast<int32_t>(Send(TBM_GETPOS, 0, 0)); }
};

class CEdit : public CWnd {};

class CStatic : public CWnd {};
