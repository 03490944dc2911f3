#include "ui/PluginDlg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "bandreject/bandreject.h"
#include "res/DialogTemplates.h"
#include "response/ResponseMeasurement.h"
#include "settings/Parameters.h"
#include "ui/framework/DataExchange.h"
#include "ui/framework/TextNumbers.h"

namespace {

// A vertical slider with its minimum at the top: the value runs the other way from the
// position, so that the largest value is at the top.
struct SliderScale {
  int32_t low;
  int32_t high;
  int32_t ValueAt(int32_t position) const { return low + high - position; }
  // The position of the nearest value in range; low's for what is not a number. A record may
  // hold anything a host or a stored preset put there.
  int32_t PositionOf(double value) const {
    const double inRange = value >= low ? std::min<double>(value, high) : low;
    return low + high - static_cast<int32_t>(inRange);
  }
};

// The casts cut toward zero, so a bound should be a whole number of steps: 1.0 at 100 steps per
// unit gives 100.
constexpr SliderScale Scale(const parameters::Parameter& parameter, double stepsPerUnit) {
  return {static_cast<int32_t>(parameter.minimum * stepsPerUnit),
          static_cast<int32_t>(parameter.maximum * stepsPerUnit)};
}

constexpr SliderScale kDryScale = Scale(parameters::kGain, 100.0);       // level in percent
constexpr SliderScale kCenterScale = Scale(parameters::kCenter, 1.0);    // centre frequency in Hz
constexpr SliderScale kBandwidthScale = Scale(parameters::kWidth, 1.0);  // bandwidth in Hz

// The chart's place, in dialog units, to the right of the bandwidth controls.
constexpr platform::WindowRect kChartRect = {160, 1, 313, 120};

// The lowest finite float, used in place of a real infinity; UpdateTexts recognises it with a
// plain comparison.
constexpr double kMinusInfinityDecibels = -3.4028234663852886e+38;

// The nearest value in the parameter's range; its minimum for what is not a number.
double Nearest(const parameters::Parameter& parameter, double value) {
  return value >= parameter.minimum ? std::min(value, parameter.maximum) : parameter.minimum;
}

// The record with its values as the controls show them, in range, for the chart to draw what
// the controls show.
PluginSettings InRange(const PluginSettings& settings) {
  PluginSettings shown = settings;
  shown.dryOut = Nearest(parameters::kGain, settings.dryOut);
  shown.cutOffFreq = static_cast<int32_t>(Nearest(parameters::kCenter, settings.cutOffFreq));
  shown.bandWidth = static_cast<int32_t>(Nearest(parameters::kWidth, settings.bandWidth));
  return shown;
}

// Widens each character without any conversion, which is right for ASCII only.
platform::WindowText FromAscii(const char* text) {
  platform::WindowText result;
  for (; *text != 0; ++text) result.push_back(static_cast<PluginChar>(*text));
  return result;
}

// Compares just the first six characters and ignores ASCII case, so longer names that begin the
// same way match too.
bool IsStaticClass(const platform::WindowText& name) {
  const char kStatic[] = "static";
  if (name.size() < 6) return false;
  for (std::size_t i = 0; i < 6; ++i) {
    const PluginChar c = name[i];
    const PluginChar lower = c >= 'A' && c <= 'Z' ? static_cast<PluginChar>(c - 'A' + 'a') : c;
    if (lower != static_cast<PluginChar>(kStatic[i])) return false;
  }
  return true;
}

}  // namespace

double PercentToDecibels(double percent) {
  // Keeps zero away from log10. With the whole percentages that UpdateTexts passes, only 0 ends
  // here; 100 gives 0 dB and 50 gives about -6.02.
  if (std::fabs(percent) < 1.1920928955078125e-07) return kMinusInfinityDecibels;
  return 20.0 * std::log10(std::fabs(percent) / 100.0);
}

double RoundToDigits(double value, double digits) {
  const double power = std::pow(10.0, digits);
  double scaled = value * power;
  // Moves the value half a step away from zero before truncating, so halves round outwards on both
  // sides. For -6.0206 and one digit: -60.206, then -60.706, cut to -60, result -6.0.
  scaled += 0.5 * static_cast<double>((scaled > 0.0) - (scaled < 0.0));
  return std::trunc(scaled) / power;
}

const MessageMapEntry CPluginDlg::kMessageEntries[] = {
    OnMessage<&CPluginDlg::OnVScroll>(WM_VSCROLL),
    OnMessage<&CPluginDlg::OnHScroll>(WM_HSCROLL),
    OnCommand<&CPluginDlg::OnCenterEditChanged>(EN_CHANGE, IDC_CENTER_EDIT),
    OnCommand<&CPluginDlg::OnBandwidthEditChanged>(EN_CHANGE, IDC_BANDWIDTH_EDIT),
    OnCommand<&CPluginDlg::OnBandwidthEditLeft>(EN_KILLFOCUS, IDC_BANDWIDTH_EDIT),
    OnCommand<&CPluginDlg::OnCenterEditLeft>(EN_KILLFOCUS, IDC_CENTER_EDIT),
    OnMessage<&CPluginDlg::OnDestroy>(WM_DESTROY),
};

const MessageMap CPluginDlg::kMessageMap = {nullptr, kMessageEntries, std::size(kMessageEntries)};

CPluginDlg::CPluginDlg(HWND parent) : CDialog(PluginDialogTemplate(), parent) {}

CPluginDlg::~CPluginDlg() = default;

// The pointer is kept and later changes are written through it, so the record must outlive its use
// here. Before the window exists only the members are set; OnInitDialog then shows them and
// measures.
void CPluginDlg::SetSettings(PluginSettings* settings) {
  settings_ = settings;
  ExchangeSettings(false);
  if (GetSafeHwnd() != nullptr && settings_ != nullptr) MeasureResponse();
}

// The exchange stops at the first failed check. A bad centre frequency thus leaves the bandwidth
// members unread, while the level and centre positions have already been taken from their sliders.
void CPluginDlg::DoDataExchange(CDataExchange& exchange) {
  DDX_Control(exchange, IDC_CENTER_EDIT, centerEdit_);
  DDX_Control(exchange, IDC_BANDWIDTH_EDIT, bandwidthEdit_);
  DDX_Control(exchange, IDC_BANDWIDTH_SLIDER, bandwidthSlider_);
  DDX_Control(exchange, IDC_CENTER_SLIDER, centerSlider_);
  DDX_Control(exchange, IDC_DRY_SLIDER, drySlider_);
  DDX_Slider(exchange, IDC_DRY_SLIDER, dryPosition_);
  DDX_Text(exchange, IDC_VALUE_TEXT, valueText_);
  DDX_Slider(exchange, IDC_CENTER_SLIDER, centerPosition_);
  DDX_Text(exchange, IDC_CENTER_EDIT, centerFrequency_);
  DDV_MinMaxUInt(exchange, centerFrequency_, kCenterScale.low, kCenterScale.high);
  DDX_Slider(exchange, IDC_BANDWIDTH_SLIDER, bandwidthPosition_);
  DDX_Text(exchange, IDC_BANDWIDTH_EDIT, bandwidth_);
  DDV_MinMaxUInt(exchange, bandwidth_, kBandwidthScale.low, kBandwidthScale.high);
}

bool CPluginDlg::OnInitDialog() {
  // The base call runs the first exchange, which binds the slider objects to their controls; the
  // ranges cannot be set before it.
  CDialog::OnInitDialog();
  drySlider_.SetRange(kDryScale.low, kDryScale.high, false);
  centerSlider_.SetRange(kCenterScale.low, kCenterScale.high, true);
  bandwidthSlider_.SetRange(kBandwidthScale.low, kBandwidthScale.high, true);
  // The first exchange ran before the ranges were set, which held the positions to 0..100.
  UpdateData(false);
  centerSlider_.SetPos(centerPosition_);
  bandwidthSlider_.SetPos(bandwidthPosition_);

  // Painting reads the graph through this pointer, so it is attached before the chart's window
  // exists.
  chart_.AttachGraph(&graph_);
  if (chart_.CreateChild(GetSafeHwnd(), IDC_CHART,
                         platform::MapDialogRect(GetSafeHwnd(), kChartRect)))
    chart_.ShowWindow(true);

  // The texts are derived from the positions, so this has to come before the refresh that shows
  // them.
  UpdateTexts();
  UpdateData(false);
  if (settings_ != nullptr) MeasureResponse();
  SubclassStatics();
  return true;
}

void CPluginDlg::ExchangeSettings(bool write) {
  if (write) {
    settings_->dryOut = kDryScale.ValueAt(dryPosition_) / 100.0;
    settings_->cutOffFreq = kCenterScale.ValueAt(centerPosition_);
    settings_->bandWidth = kBandwidthScale.ValueAt(bandwidthPosition_);
    NotifyHost();
    return;
  }
  dryPosition_ = kDryScale.PositionOf(settings_->dryOut * 100.0 + 0.5);
  centerPosition_ = kCenterScale.PositionOf(settings_->cutOffFreq);
  centerFrequency_ = static_cast<uint32_t>(kCenterScale.ValueAt(centerPosition_));
  bandwidthPosition_ = kBandwidthScale.PositionOf(settings_->bandWidth);
  bandwidth_ = static_cast<uint32_t>(kBandwidthScale.ValueAt(bandwidthPosition_));
}

void CPluginDlg::NotifyHost() {
  // Posted, never sent: the host sees it after this handler has returned.
  HWND window = GetSafeHwnd();
  // The message carries the dialog's handle and none of the changed values.
  platform::PostToWindow(platform::GetParent(window), WM_COMMAND, BANDREJECT_SETTINGS_CHANGED,
                         reinterpret_cast<LPARAM>(window));
}

// Overwrites both edit values with what the sliders say, so a typed number is lost unless its
// position was set first. Only members change here.
void CPluginDlg::UpdateTexts() {
  const int32_t level = kDryScale.ValueAt(dryPosition_);
  const double decibels = PercentToDecibels(level);
  char decibelText[32] = "-Inf";
  // At level 0 the comparison fails and the preset "-Inf" stays. Level 50 gives "50%", a line
  // break and "(-6 dB)".
  if (decibels > kMinusInfinityDecibels)
    std::snprintf(decibelText, sizeof decibelText, "%.5g", RoundToDigits(decibels, 1.0));
  char text[64];
  std::snprintf(text, sizeof text, "%i%%\n(%s dB)", static_cast<int>(level), decibelText);
  valueText_ = FromAscii(text);
  centerFrequency_ = static_cast<uint32_t>(kCenterScale.ValueAt(centerPosition_));
  bandwidth_ = static_cast<uint32_t>(kBandwidthScale.ValueAt(bandwidthPosition_));
}

void CPluginDlg::SubclassStatics() {
  std::size_t bound = 0;
  // Stops when labels_ is full; any further static controls stay unbound.
  for (HWND child = platform::GetFirstChild(GetSafeHwnd());
       child != nullptr && bound < std::size(labels_); child = platform::GetNextSibling(child)) {
    if (IsStaticClass(platform::GetWindowClass(child))) labels_[bound++].Attach(child);
  }
}

void CPluginDlg::MeasureResponse() {
  ::MeasureResponse(InRange(*settings_), chain_.Chain(), graph_);
  chart_.ResetView();
  chart_.Invalidate(true);
}

// The binding refers to the dialog's own members, so the shared edit handlers change them even
// through a const binding.
CPluginDlg::EditBinding CPluginDlg::CenterBinding() {
  return {centerEdit_,      centerSlider_,    centerPosition_,
          centerFrequency_, kCenterScale.low, kCenterScale.high};
}

CPluginDlg::EditBinding CPluginDlg::BandwidthBinding() {
  return {bandwidthEdit_, bandwidthSlider_,    bandwidthPosition_,
          bandwidth_,     kBandwidthScale.low, kBandwidthScale.high};
}

void CPluginDlg::OnEditChanged(const EditBinding& binding) {
  // Text without digits reads as 0 and huge numbers saturate, so both go through the range test
  // below like any other value.
  const int32_t typed = TextToInteger(platform::ReadWindowText(binding.edit.GetSafeHwnd()));
  // Out of range while typing: left as typed, corrected when the box loses the focus.
  if (typed < binding.low || typed > binding.high) return;
  // Has to precede UpdateTexts, which recomputes the edit values from the positions and would
  // otherwise bring back the old number.
  binding.position = binding.low + binding.high - typed;
  binding.value = static_cast<uint32_t>(typed);
  binding.slider.SetPos(binding.position);
  UpdateTexts();
  // Rewrites the edit in plain form, "0100" becoming "100". A refresh does not raise the dialog's
  // own change handler, so this does not call itself again.
  UpdateData(false);
  ExchangeSettings(true);
  platform::RedrawWindowNow(binding.slider.GetSafeHwnd());
  Invalidate(false);
  MeasureResponse();
}

// Sets value and position together, so UpdateTexts is not needed before the refresh.
void CPluginDlg::ApplyBound(const EditBinding& binding, int32_t value) {
  binding.value = static_cast<uint32_t>(value);
  binding.position = binding.low + binding.high - value;
  binding.slider.SetPos(binding.position);
  platform::RedrawWindowNow(binding.slider.GetSafeHwnd());
  UpdateData(false);
  ExchangeSettings(true);
  MeasureResponse();
}

void CPluginDlg::OnEditLeft(const EditBinding& binding) {
  // Values strictly inside the range were applied while typing; the bounds themselves are
  // applied again.
  const int32_t typed = TextToInteger(platform::ReadWindowText(binding.edit.GetSafeHwnd()));
  // An empty edit reads as 0 and so ends up at the lower bound, provided that bound is not
  // negative.
  if (typed <= binding.low) ApplyBound(binding, binding.low);
  if (typed >= binding.high) ApplyBound(binding, binding.high);
}

bool CPluginDlg::OnCenterEditChanged(const WindowMessage&, LRESULT&) {
  OnEditChanged(CenterBinding());
  return true;
}

bool CPluginDlg::OnBandwidthEditChanged(const WindowMessage&, LRESULT&) {
  OnEditChanged(BandwidthBinding());
  return true;
}

bool CPluginDlg::OnCenterEditLeft(const WindowMessage&, LRESULT&) {
  OnEditLeft(CenterBinding());
  return true;
}

bool CPluginDlg::OnBandwidthEditLeft(const WindowMessage&, LRESULT&) {
  OnEditLeft(BandwidthBinding());
  return true;
}

bool CPluginDlg::OnVScroll(const WindowMessage& message, LRESULT&) {
  // A failing check shows its message and leaves the rest as it was; the refresh then puts
  // the sliders' values back into the edits.
  UpdateData(true);
  // The edits still hold the numbers from before the movement, so they are replaced by the
  // positions just read.
  UpdateTexts();
  UpdateData(false);
  // While a thumb is dragged or stepped only the texts follow; the record, the host and the
  // chart follow when it is released or the gesture ends.
  const UINT code = LOWORD(message.wParam);
  if (code == TB_THUMBPOSITION || code == TB_ENDTRACK) {
    ExchangeSettings(true);
    MeasureResponse();
  }
  return true;
}

// Unlike OnVScroll, saves and notifies the host for every scroll code, drag steps included, and
// does not measure the response again.
bool CPluginDlg::OnHScroll(const WindowMessage&, LRESULT&) {
  UpdateData(true);
  UpdateTexts();
  UpdateData(false);
  ExchangeSettings(true);
  return true;
}

bool CPluginDlg::OnDestroy(const WindowMessage&, LRESULT&) {
  // The dialog owns itself: nothing else deletes it. The platform's own destroy handling
  // follows, without the object.
  DetachFromWindow();
  // No member may be touched after this line.
  delete this;
  return false;
}
