/*
 * Copies values between controls and variables, in the direction held by one exchange object that
 * is passed through a whole series of calls. Preparing a control records it in that object, so a
 * check that fails later knows where to put the focus. A range check therefore has to come right
 * after the exchange of the value it tests. Once a call has failed, the DDX and DDV calls after it
 * return at once.
 */
#include "ui/framework/DataExchange.h"

#include "ui/framework/Dialog.h"
#include "ui/framework/TextNumbers.h"

namespace {

const PluginChar kParseUnsignedMessage[] = BANDREJECT_TEXT("Enter a positive integer.");
const PluginChar kRangeMessage[] = BANDREJECT_TEXT("Enter an integer between %1 and %2.");

// The edit's number is read from its first 63 characters only.
constexpr std::size_t kNumberTextLength = 63;

platform::WindowText FormatRange(uint32_t min, uint32_t max) {
  platform::WindowText text = kRangeMessage;
  const platform::WindowText low = UnsignedToText(min);
  const platform::WindowText high = UnsignedToText(max);
  text.replace(text.find(BANDREJECT_TEXT("%1")), 2, low);
  text.replace(text.find(BANDREJECT_TEXT("%2")), 2, high);
  return text;
}

// Setting an edit's text anew would put its caret back at the start, so text that already matches
// is left alone while the user types.
void WriteTextWhereItDiffers(HWND control, const platform::WindowText& text) {
  if (platform::ReadWindowText(control) != text) platform::WriteWindowText(control, text);
}

}  // namespace

HWND CDataExchange::PrepareControl(int id) {
  lastControl_ = dialog_.GetDlgItem(id);
  lastIsEdit_ = false;
  return lastControl_;
}

HWND CDataExchange::PrepareEditControl(int id) {
  PrepareControl(id);
  lastIsEdit_ = true;
  return lastControl_;
}

void CDataExchange::FailWithMessage(const platform::WindowText& text) {
  // The box takes the focus while it is open, so the control gets it only after the box has
  // closed.
  platform::ShowMessageBox(dialog_.GetSafeHwnd(), text, MB_ICONEXCLAMATION);
  if (lastControl_ != nullptr) {
    platform::SetFocus(lastControl_);
    if (lastIsEdit_) platform::SendToWindow(lastControl_, EM_SETSEL, 0, -1);
  }
  failed_ = true;
}

void DDX_Control(CDataExchange& exchange, int id, CWnd& control) {
  if (exchange.Failed()) return;
  HWND window = exchange.PrepareControl(id);
  if (control.GetSafeHwnd() == nullptr) control.Attach(window);
}

void DDX_Slider(CDataExchange& exchange, int id, int32_t& position) {
  if (exchange.Failed()) return;
  HWND trackbar = exchange.PrepareControl(id);
  if (exchange.SaveAndValidate())
    position = static_cast<int32_t>(platform::SendToWindow(trackbar, TBM_GETPOS, 0, 0));
  else
    platform::SendToWindow(trackbar, TBM_SETPOS, 1, position);
}

void DDX_Text(CDataExchange& exchange, int id, platform::WindowText& text) {
  if (exchange.Failed()) return;
  HWND control = exchange.PrepareControl(id);
  if (exchange.SaveAndValidate())
    text = platform::ReadWindowText(control);
  else
    WriteTextWhereItDiffers(control, text);
}

void DDX_Text(CDataExchange& exchange, int id, uint32_t& value) {
  if (exchange.Failed()) return;
  HWND edit = exchange.PrepareEditControl(id);
  if (!exchange.SaveAndValidate()) {
    WriteTextWhereItDiffers(edit, UnsignedToText(value));
    return;
  }
  const std::optional<uint32_t> read =
      ScanUnsigned(platform::ReadWindowText(edit, kNumberTextLength));
  // On unreadable text value keeps its old number, and the failure makes a range check that
  // follows return early.
  if (!read) {
    exchange.FailWithMessage(kParseUnsignedMessage);
    return;
  }
  value = *read;
}

void DDV_MinMaxUInt(CDataExchange& exchange, uint32_t value, uint32_t min, uint32_t max) {
  if (exchange.Failed() || !exchange.SaveAndValidate()) return;
  // The number is already stored when this check fails: with a range of 30 to 20000, an entered 5
  // stays in the variable, and only the failed state tells the caller.
  if (value < min || value > max) exchange.FailWithMessage(FormatRange(min, max));
}
