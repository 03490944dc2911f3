// A modeless dialog made from a dialog template, with dialog data exchange. While an exchange
// runs, the notifications of the dialog's own controls are dropped, so that writing a value
// into a control does not run the handler of that control's change.
#pragma once

#include "platform/windows/WindowSystem.h"
#include "ui/framework/Wnd.h"

class CDataExchange;

class CDialog : public CWnd {
 public:
  CDialog(const platform::DialogTemplate& dialogTemplate, HWND parent)
      : template_(dialogTemplate), parent_(parent) {}

  // Makes the dialog's window from the template as a child of the parent; OnInitDialog runs
  // before it returns. False when the window cannot be made.
  bool Create();

  // Exchanges all values with the controls: from the controls into the values when
  // saveAndValidate is set (the range checks may show a message and stop the exchange at the
  // failing control), the other way otherwise. False when a check failed.
  bool UpdateData(bool saveAndValidate);

  HWND GetDlgItem(int id) const { return platform::GetDlgItem(GetSafeHwnd(), id); }

 protected:
  virtual void DoDataExchange(CDataExchange& exchange) = 0;
  // Runs while the window is made: fills the controls from the values. True lets the
  // platform give the focus to the first control that takes it.
  virtual bool OnInitDialog();

  bool OnWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                       LRESULT& result) override;

 private:
  const platform::DialogTemplate& template_;
  HWND parent_;
  bool exchanging_ = false;
};
