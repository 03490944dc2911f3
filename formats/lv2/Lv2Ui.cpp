// The bundle's X11 user interface: the plug-in library's own settings window, inside the host's
// window (ui:parent), kept in step with the plug-in's three control ports.
//
// The window edits a settings record of its own, made by the library. Each change the window
// announces goes out to the host as the ports that changed; each port value the host sends
// (automation, presets, another view) goes into the window as a user would enter it, through
// the window's own controls. All functions run on the host's UI thread; the window's events run
// in the idle callback.
#include <lv2/ui/ui.h>

#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "bandreject/bandreject.h"
#include "bandreject/x11.h"
#include "formats/common/Ports.h"
#include "platform/windows/WindowSystem.h"
#include "platform/windows/X11Host.h"
#include "res/ResourceIds.h"

namespace {

constexpr char kUiUri[] = "urn:bandreject:lv2:ui";

// A port value as the window holds it: whole hertz, and the level in whole percent.
long Quantized(uint32_t port, double value) {
  return std::lround(port == ports::kDryOut ? value * 100.0 : value);
}

class CBandRejectUi final : public platform::IWindowTarget {
 public:
  CBandRejectUi(LV2UI_Write_Function write, LV2UI_Controller controller)
      : write_(write), controller_(controller) {
    for (uint32_t port = 0; port < ports::kControlCount; ++port)
      ports_[port] = ports::kControls[port].defaultValue;
  }
  virtual ~CBandRejectUi() {
    if (platform::IsWindow(container_)) platform::DestroyWindow(container_);
    DispatchWindowEvents();
    Free(settings_);
  }
  CBandRejectUi(const CBandRejectUi&) = delete;
  CBandRejectUi& operator=(const CBandRejectUi&) = delete;

  // Makes the window inside parent; false when there is no display or the window cannot be
  // made.
  bool Open(HWND parent, const LV2UI_Resize* resize) {
    if (Initialize(nullptr, nullptr, nullptr, &settings_) == 0 || settings_ == nullptr)
      return false;
    settings_->cutOffFreq = static_cast<int32_t>(ports_[ports::kCenterFreq]);
    settings_->bandWidth = static_cast<int32_t>(ports_[ports::kBandWidth]);
    settings_->dryOut = ports_[ports::kDryOut];
    // A window of ours between the host's and the settings window receives its notifications.
    container_ = platform::CreateChildWindow(parent, 0, {0, 0, 1, 1}, this);
    if (container_ == nullptr) return false;
    dialog_ = CreateSettingsWindow(container_, settings_);
    if (dialog_ == nullptr) return false;
    const platform::WindowRect size = platform::GetClientRect(dialog_);
    platform::x11::PlaceWindow(container_, {0, 0, size.right, size.bottom});
    platform::ShowWindow(dialog_, true);
    platform::ShowWindow(container_, true);
    if (resize != nullptr) resize->ui_resize(resize->handle, size.right, size.bottom);
    DispatchWindowEvents();
    return true;
  }

  HWND Widget() const { return container_; }

  // A value the host has for a control port.
  void PortChanged(uint32_t port, float value) {
    if (port >= ports::kControlCount) return;
    ports_[port] = value;
    if (Quantized(port, value) == Quantized(port, ValueInRecord(port))) return;
    if (port == ports::kDryOut) {
      // As a thumb moved to the level and released.
      HWND slider = platform::GetDlgItem(dialog_, IDC_DRY_SLIDER);
      platform::SendToWindow(slider, TBM_SETPOS, 1, 100 - Quantized(port, value));
      platform::SendToWindow(dialog_, WM_VSCROLL, TB_ENDTRACK, reinterpret_cast<LPARAM>(slider));
    } else {
      // As the number typed into its edit box.
      const int id = port == ports::kCenterFreq ? IDC_CENTER_EDIT : IDC_BANDWIDTH_EDIT;
      const std::string digits = std::to_string(Quantized(port, value));
      platform::WindowText text(digits.begin(), digits.end());
      platform::WriteWindowText(platform::GetDlgItem(dialog_, id), text);
    }
  }

  // Runs the window's events; nonzero once the display is gone.
  int Idle() { return DispatchWindowEvents() != 0 ? 0 : 1; }

 protected:
  bool OnWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM, LRESULT& result) override {
    if (message != WM_COMMAND || wParam != BANDREJECT_SETTINGS_CHANGED) return false;
    // Only the ports whose value the window changed go out: a value the host sent and the
    // window took over as it was comes back unchanged.
    for (uint32_t port = 0; port < ports::kControlCount; ++port) {
      const double value = ValueInRecord(port);
      if (Quantized(port, value) == Quantized(port, ports_[port])) continue;
      ports_[port] = static_cast<float>(value);
      write_(controller_, port, sizeof(float), 0, &ports_[port]);
    }
    result = 0;
    return true;
  }

 private:
  double ValueInRecord(uint32_t port) const {
    switch (port) {
      case ports::kCenterFreq:
        return settings_->cutOffFreq;
      case ports::kBandWidth:
        return settings_->bandWidth;
      default:
        return settings_->dryOut;
    }
  }

  LV2UI_Write_Function write_;
  LV2UI_Controller controller_;
  float ports_[ports::kControlCount];
  PluginSettings* settings_ = nullptr;
  HWND container_ = nullptr;
  HWND dialog_ = nullptr;
};

LV2UI_Handle Instantiate(const LV2UI_Descriptor*, const char*, const char*,
                         LV2UI_Write_Function write, LV2UI_Controller controller,
                         LV2UI_Widget* widget, const LV2_Feature* const* features) {
  void* parent = nullptr;
  const LV2UI_Resize* resize = nullptr;
  for (const LV2_Feature* const* feature = features; feature != nullptr && *feature != nullptr;
       ++feature) {
    if (std::strcmp((*feature)->URI, LV2_UI__parent) == 0) parent = (*feature)->data;
    if (std::strcmp((*feature)->URI, LV2_UI__resize) == 0)
      resize = static_cast<const LV2UI_Resize*>((*feature)->data);
  }
  if (parent == nullptr) return nullptr;
  auto* ui = new (std::nothrow) CBandRejectUi(write, controller);
  if (ui == nullptr) return nullptr;
  try {
    if (!ui->Open(static_cast<HWND>(parent), resize)) {
      delete ui;
      return nullptr;
    }
  } catch (...) {
    delete ui;
    return nullptr;
  }
  *widget = reinterpret_cast<LV2UI_Widget>(ui->Widget());
  return ui;
}

void Cleanup(LV2UI_Handle handle) { delete static_cast<CBandRejectUi*>(handle); }

void PortEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format,
               const void* buffer) {
  if (format != 0 || size != sizeof(float)) return;
  float value;
  std::memcpy(&value, buffer, sizeof value);
  try {
    static_cast<CBandRejectUi*>(handle)->PortChanged(port, value);
  } catch (...) {
    // Out of memory while redrawing: the window shows the old value.
  }
}

int Idle(LV2UI_Handle handle) {
  try {
    return static_cast<CBandRejectUi*>(handle)->Idle();
  } catch (...) {
    return 1;
  }
}

const void* ExtensionData(const char* uri) {
  static const LV2UI_Idle_Interface idle = {Idle};
  if (std::strcmp(uri, LV2_UI__idleInterface) == 0) return &idle;
  return nullptr;
}

const LV2UI_Descriptor kDescriptor = {kUiUri, Instantiate, Cleanup, PortEvent, ExtensionData};

}  // namespace

extern "C" __attribute__((visibility("default"))) const LV2UI_Descriptor* lv2ui_descriptor(
    uint32_t index) {
  return index == 0 ? &kDescriptor : nullptr;
}
