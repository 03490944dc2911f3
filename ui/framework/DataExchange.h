// Dialog data exchange: copying values between a dialog's members and its controls, with
// range checks on the way in. A failed check shows its message in a message box with the
// exclamation icon, puts the focus on the failing control (an edit's whole text selected) and
// stops the exchange there: the exchanges after it do nothing.
#pragma once

#include <cstdint>

#include "platform/windows/WindowSystem.h"

class CDialog;
class CWnd;

class CDataExchange {
 public:
  CDataExchange(CDialog& dialog, bool saveAndValidate)
      : dialog_(dialog), saveAndValidate_(saveAndValidate) {}

  // True: from the controls into the values, with the checks; false: the other way.
  bool SaveAndValidate() const { return saveAndValidate_; }
  bool Failed() const { return failed_; }

  // The control with the id, remembered as the one a failing check points at.
  HWND PrepareControl(int id);
  HWND PrepareEditControl(int id);

  // Shows text, then fails at the last prepared control.
  void FailWithMessage(const platform::WindowText& text);

 private:
  CDialog& dialog_;
  const bool saveAndValidate_;
  bool failed_ = false;
  HWND lastControl_ = nullptr;
  bool lastIsEdit_ = false;
};

// Binds the control object to the control with the id, on the first exchange only.
void DDX_Control(CDataExchange& exchange, int id, CWnd& control);
// A trackbar's position.
void DDX_Slider(CDataExchange& exchange, int id, int32_t& position);
// A control's whole text; a refresh writes it only where it differs.
void DDX_Text(CDataExchange& exchange, int id, platform::WindowText& text);
// An edit's text as an unsigned decimal number ("%u"); text that gives no number fails with
// "Enter a positive integer.".
void DDX_Text(CDataExchange& exchange, int id, uint32_t& value);
// On the way in: fails with "Enter an integer between %1 and %2." unless min <= value <= max.
void DDV_MinMaxUInt(CDataExchange& exchange, uint32_t value, uint32_t min, uint32_t max);
