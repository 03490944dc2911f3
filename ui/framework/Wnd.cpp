/*
 * Ties a window's lifetime to its object: TakeOver marks ownership, which the destructor acts on,
 * while a merely attached window is left alone.
 */
#include "ui/framework/Wnd.h"

CWnd::~CWnd() {
  if (ownsWindow_ && platform::IsWindow(window_)) {
    // Detaching first keeps messages sent during the window's destruction from reaching a partly
    // destroyed object.
    platform::DetachWindowTarget(window_);
    platform::DestroyWindow(window_);
  }
}

bool CWnd::CreateChild(HWND parent, int id, const platform::WindowRect& rect) {
  HWND window = platform::CreateChildWindow(parent, id, rect, this);
  if (window == nullptr) return false;
  TakeOver(window);
  return true;
}

bool CWnd::OnWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                           LRESULT& result) {
  if (window_ == nullptr) TakeOver(window);
  return DispatchMessageMap(GetMessageMap(), *this, {message, wParam, lParam}, result);
}

void CWnd::DetachFromWindow() {
  if (window_ != nullptr) platform::DetachWindowTarget(window_);
  window_ = nullptr;
  ownsWindow_ = false;
}
