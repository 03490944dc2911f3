// The settings window: a modeless child dialog that edits the host's settings record in place,
// tells the host of every change by a posted WM_COMMAND, and shows the measured frequency
// response of the record's settings in the chart.
//
// Everything runs on the thread that made the window, inside its message loop. The dialog
// owns itself once its window exists: it deletes itself when the window is destroyed.
#pragma once

#include <cstdint>

#include "bandreject/records.h"
#include "effects/EffectChain.h"
#include "response/GraphData.h"
#include "ui/ChartWnd.h"
#include "ui/framework/Controls.h"
#include "ui/framework/Dialog.h"

class CPluginDlg : public CDialog {
 public:
  // No window yet; the measurements run through the dialog's private effect chain.
  explicit CPluginDlg(HWND parent);
  // Never touches the host's record.
  ~CPluginDlg() override;

  // Takes the record to edit (not owned; it must outlive the window) and loads the values
  // from it; measures the response again when the window exists.
  void SetSettings(PluginSettings* settings);

 protected:
  const MessageMap* GetMessageMap() const override { return &kMessageMap; }
  void DoDataExchange(CDataExchange& exchange) override;
  bool OnInitDialog() override;

 private:
  // Copies the values into the record (write, then tells the host) or out of it.
  void ExchangeSettings(bool write);
  void NotifyHost();
  // The value text from the dry position, and the frequencies from the slider positions.
  void UpdateTexts();
  // Binds the label objects to the dialog's static controls.
  void SubclassStatics();
  // Measures the response of the record's settings into the chart's data and repaints it.
  void MeasureResponse();

  // What the two edit boxes share: their slider, value and range.
  struct EditBinding {
    CEdit& edit;
    CSliderCtrl& slider;
    int32_t& position;
    uint32_t& value;
    int32_t low;
    int32_t high;  // position = low + high - value
  };
  EditBinding CenterBinding();
  EditBinding BandwidthBinding();
  void OnEditChanged(const EditBinding& binding);
  void OnEditLeft(const EditBinding& binding);
  void ApplyBound(const EditBinding& binding, int32_t value);

  bool OnCenterEditChanged(const WindowMessage& message, LRESULT& result);
  bool OnBandwidthEditChanged(const WindowMessage& message, LRESULT& result);
  bool OnCenterEditLeft(const WindowMessage& message, LRESULT& result);
  bool OnBandwidthEditLeft(const WindowMessage& message, LRESULT& result);
  bool OnVScroll(const WindowMessage& message, LRESULT& result);
  bool OnHScroll(const WindowMessage& message, LRESULT& result);
  bool OnDestroy(const WindowMessage& message, LRESULT& result);

  static const MessageMapEntry kMessageEntries[];
  static const MessageMap kMessageMap;

  PluginSettings* settings_ = nullptr;  // the host's record, not owned
  CPrivateChain chain_;                 // the measurements' chain, never a stream's
  CChartWnd chart_;
  CGraphContainer graph_;
  CStatic labels_[6];
  CEdit centerEdit_;
  CEdit bandwidthEdit_;
  CSliderCtrl bandwidthSlider_;
  CSliderCtrl centerSlider_;
  CSliderCtrl drySlider_;
  int32_t dryPosition_ = 0;  // 0..100, level = 100 - position
  platform::WindowText valueText_;
  int32_t centerPosition_ = 0;  // 30..20000, frequency = 20030 - position
  uint32_t centerFrequency_ = 0;
  int32_t bandwidthPosition_ = 0;  // 1..5000, bandwidth = 5001 - position
  uint32_t bandwidth_ = 0;
};

// The level in dB of a level in percent; the lowest single-precision value, negated, for
// levels of magnitude below 2^-23.
double PercentToDecibels(double percent);

// Rounds half away from zero to digits decimals.
double RoundToDigits(double value, double digits);
