// The window object: binds to one platform window. A window object that made its window
// (CreateChild) receives its messages through its message map and destroys the window with
// itself; one that was only attached to a window (controls of a dialog) adds no behaviour.
#pragma once

#include "platform/windows/WindowSystem.h"
#include "ui/framework/MessageMap.h"

class CWnd : protected platform::IWindowTarget {
 public:
  CWnd() = default;
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND GetSafeHwnd() const { return window_; }

  // Binds the object to an existing window without taking its messages. The window must be
  // one no other object is bound to.
  void Attach(HWND window) { window_ = window; }

  // Makes a hidden child window of parent with the given id; false when it cannot be made.
  bool CreateChild(HWND parent, int id, const platform::WindowRect& rect);

  void ShowWindow(bool show) { platform::ShowWindow(window_, show); }
  void Invalidate(bool erase) { platform::InvalidateWindow(window_, erase); }
  platform::WindowRect GetClientRect() const { return platform::GetClientRect(window_); }
  LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) const {
    return platform::SendToWindow(window_, message, wParam, lParam);
  }

 protected:
  // The message-map accessor: the map to search first.
  virtual const MessageMap* GetMessageMap() const { return nullptr; }

  // Routes a message of the window that this object made or took over.
  bool OnWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                       LRESULT& result) override;

  // Stops the window's messages reaching this object and forgets the window, which lives on
  // until it is destroyed.
  void DetachFromWindow();

  // Called from OnWindowMessage when it first sees the window (dialogs get their handle
  // this way, before WM_INITDIALOG is handled).
  void TakeOver(HWND window) {
    window_ = window;
    ownsWindow_ = true;
  }

 private:
  HWND window_ = nullptr;
  bool ownsWindow_ = false;
};
