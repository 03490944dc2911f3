// bandreject edit's window: the plug-in's own settings window on a preset, inside a window of
// this host with Save and Close. The library loads the preset and makes the window; the host only
// saves when asked, and asks before closing with changes that are not saved.
#include "host/cli/commands/EditWindow.h"

#include <cstdio>
#include <iterator>
#include <string>
#include <utility>

#include "bandreject/x11.h"
#include "host/CommandError.h"
#include "host/library/PresetStore.h"
#include "platform/Utf.h"
#include "platform/windows/WindowSystem.h"
#include "platform/windows/X11Host.h"

namespace cli {

namespace {

constexpr UINT kButtonClicked = 0;  // BN_CLICKED

constexpr int kSaveButton = 1;
constexpr int kCloseButton = 2;
// In the 317 by 20 row declared below, Save spans 203 to 253 and Close 260 to 310, which leaves 7
// units between them and 7 at the right edge; 3 units above and 3 below the 14-unit height fill
// the 20.
const platform::DialogControlTemplate kButtons[] = {
    {kSaveButton, BANDREJECT_TEXT("Button"), BANDREJECT_TEXT("Save"), 203, 3, 50, 14,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP},
    {kCloseButton, BANDREJECT_TEXT("Button"), BANDREJECT_TEXT("Close"), 260, 3, 50, 14,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP},
};
// The host's row of buttons under the settings window, in dialog units.
const platform::DialogTemplate kButtonRow = {
    0,        WS_CHILD | WS_VISIBLE, 0, 317, 20, BANDREJECT_TEXT("MS Shell Dlg"), 8, 0, 0, 0,
    kButtons, std::size(kButtons)};

// Target of the messages of both the top-level window and the button row, since Run passes this to
// each. The handlers only set changed_ and closed_, and Run's loop acts on them.
class CEditWindow : public platform::IWindowTarget {
 public:
  // Takes over the record but keeps plugin, place and stop by reference, so the caller's objects
  // must outlive the window.
  CEditWindow(const CPluginLibrary& plugin, const PresetPlace& place, CSettingsRecord record,
              const std::atomic<bool>& stop)
      : plugin_(plugin), place_(place), record_(std::move(record)), stop_(stop) {}
  virtual ~CEditWindow() {
    // window_ is null when Run never ran or could not make it. This body runs before the members
    // are released, so the window goes while the record lent to the settings window still exists.
    if (platform::IsWindow(window_)) platform::DestroyWindow(window_);
    DispatchWindowEvents();
  }
  CEditWindow(const CEditWindow&) = delete;
  CEditWindow& operator=(const CEditWindow&) = delete;

  // Shows the window and runs it until it is closed or a stop is asked.
  void Run() {
    // The 1 by 1 size is a placeholder: the real one is known only once both children exist and
    // can be measured.
    window_ = platform::x11::CreateTopLevelWindow(Title(), 1, 1, this);
    if (window_ == nullptr) throw CCommandError("cannot make a window on the X display");
    HWND settings = plugin_.CreateSettingsWindow(window_, record_.get());
    if (settings == nullptr) throw CCommandError("the plug-in made no settings window");
    HWND buttons = platform::CreateDialogFromTemplate(kButtonRow, window_, this);
    if (buttons == nullptr) throw CCommandError("cannot make a window on the X display");
    // The settings window sets the width and the row goes right under it. With settings of 400 by
    // 300 and a row 30 high, the row lies from 300 to 330 and the window becomes 400 by 330.
    const platform::WindowRect top = platform::GetClientRect(settings);
    const platform::WindowRect row = platform::GetClientRect(buttons);
    platform::x11::PlaceWindow(buttons, {0, top.bottom, row.right, top.bottom + row.bottom});
    platform::x11::PlaceWindow(window_, {0, 0, top.right, top.bottom + row.bottom});
    platform::ShowWindow(settings, true);
    platform::ShowWindow(window_, true);
    while (!closed_ && !stop_.load()) {
      // A count of 0 is taken as the loss of the display. No question can be asked then, so the
      // error itself tells whether changes are lost.
      if (DispatchWindowEvents() == 0)
        throw CCommandError(changed_ ? "the X display went away; the changes were not saved"
                                     : "the X display went away");
      // Dispatching may just have run Close() or seen a stop; without this second test the loop
      // could wait with no time limit for an event that never comes.
      if (!closed_ && !stop_.load()) platform::x11::WaitForEvents(-1);
    }
    // A signal is no Save.
    if (!closed_ && changed_)
      std::fprintf(stderr, "bandreject edit: the changes to %s were not saved\n",
                   place_.Describe().c_str());
  }

 protected:
  bool OnWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM, LRESULT& result) override {
    result = 0;
    if (message == WM_INITDIALOG) return true;  // the buttons take no focus of their own
    if (message == WM_CLOSE) {
      Close();
      return true;
    }
    if (message != WM_COMMAND) return false;
    // The change notice is compared with the whole wParam, before the button tests split it into
    // its two words.
    if (wParam == BANDREJECT_SETTINGS_CHANGED) {
      if (!changed_) {
        changed_ = true;
        platform::x11::SetTitle(window_, Title());
      }
    } else if (HIWORD(wParam) == kButtonClicked && LOWORD(wParam) == kSaveButton) {
      // The result is not needed here: a failed save has shown its message and left changed_ set,
      // so the user can try again.
      Save();
    } else if (HIWORD(wParam) == kButtonClicked && LOWORD(wParam) == kCloseButton) {
      Close();
    }
    return true;
  }

 private:
  platform::WindowText Title() const {
    return platform::FromUtf8((changed_ ? "*" : "") + place_.Describe() + " - bandreject edit");
  }

  // Returns whether the values were stored, which Close needs to know. All three values are handed
  // over, whether edited or not, read from the record the settings window was given.
  bool Save() {
    const PluginSettings& settings = *record_.get();
    SettingsOverrides values;
    values.center = settings.cutOffFreq;
    values.bandwidth = settings.bandWidth;
    values.gain = settings.dryOut;
    try {
      SavePresetValues(plugin_, place_, values);
    } catch (const CCommandError& error) {
      platform::ShowMessageBox(window_, platform::FromUtf8(error.what()),
                               MB_OK | MB_ICONEXCLAMATION);
      return false;
    }
    // Reached only after a successful write, so the asterisk in the title stays for as long as
    // something is unsaved.
    changed_ = false;
    platform::x11::SetTitle(window_, Title());
    return true;
  }

  void Close() {
    if (changed_) {
      const int answer = platform::ShowMessageBox(
          window_, platform::FromUtf8("Save the changes to " + place_.Describe() + "?"),
          MB_YESNOCANCEL | MB_ICONQUESTION);
      // Cancel, or Yes with a save that failed, keeps the window open; No falls through and drops
      // the changes.
      if (answer == IDCANCEL || (answer == IDYES && !Save())) return;
    }
    closed_ = true;
  }

  const CPluginLibrary& plugin_;
  const PresetPlace& place_;
  CSettingsRecord record_;
  const std::atomic<bool>& stop_;
  HWND window_ = nullptr;
  bool changed_ = false;
  bool closed_ = false;
};

}  // namespace

int ShowEditWindow(const CCommandLine& line, const std::atomic<bool>& stop, int stopDescriptor) {
  if (!line.Operands().empty())
    throw CUsageError("unexpected '" + line.Operands().front() + "': PLACE is given by options");
  // place and plugin are declared before window, so they are destroyed after it, as its references
  // need.
  const PresetPlace place = ReadPresetPlace(line);
  if (place.kind == PresetPlace::Kind::Defaults)
    throw CUsageError("name the place: --preset FILE or --registry-key KEY");
  if (!platform::x11::DisplayAvailable())
    throw CCommandError("no X display to show the window on (DISPLAY is not set, or refused)");
  const auto plugin = CPluginLibrary::Load(line.Value("plugin").value_or(""));
  CEditWindow window(*plugin, place, LoadPresetRecord(*plugin, place), stop);
  // Set before Run, so that the first wait can already be woken by a stop.
  platform::x11::SetStopDescriptor(stopDescriptor);
  window.Run();
  return 0;
}

}  // namespace cli
