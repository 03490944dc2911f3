/*
 * Creates a dialog from its template, handles its first messages, and runs data exchanges under a
 * flag that mutes its controls' notifications.
 */
#include "ui/framework/Dialog.h"

#include "ui/framework/DataExchange.h"

bool CDialog::Create() {
  return platform::CreateDialogFromTemplate(template_, parent_, this) != nullptr;
}

bool CDialog::UpdateData(bool saveAndValidate) {
  // Restoring the earlier flag, not clearing it, keeps an outer exchange muted after a nested one
  // ends.
  const bool wasExchanging = exchanging_;
  exchanging_ = true;
  CDataExchange exchange(*this, saveAndValidate);
  DoDataExchange(exchange);
  exchanging_ = wasExchanging;
  return !exchange.Failed();
}

bool CDialog::OnInitDialog() {
  UpdateData(false);
  return true;
}

bool CDialog::OnWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                              LRESULT& result) {
  if (GetSafeHwnd() == nullptr) TakeOver(window);
  if (message == WM_INITDIALOG) {
    result = OnInitDialog() ? 1 : 0;
    return true;
  }
  // Writing to an edit sends its WM_COMMAND during the exchange; a nonzero lParam is the sending
  // control's handle.
  if (exchanging_ && message == WM_COMMAND && lParam != 0 &&
      platform::GetParent(reinterpret_cast<HWND>(lParam)) == window) {
    result = 0;
    return true;
  }
  return CWnd::OnWindowMessage(window, message, wParam, lParam, result);
}
