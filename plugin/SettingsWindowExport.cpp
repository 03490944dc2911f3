// The export that gives the host the settings window.
#include <memory>

#include "bandreject/bandreject.h"
#include "plugin/ExportGuard.h"
#include "ui/PluginDlg.h"

extern "C" {

HWND BANDREJECT_CALL CreateSettingsWindow(HWND parent, PluginSettings* settings) {
  // The dialog reads the record at once; without one there is nothing to edit.
  if (settings == nullptr) return nullptr;
  return Guarded<HWND>(nullptr, [&]() -> HWND {
    auto made = std::make_unique<CPluginDlg>(parent);
    made->SetSettings(settings);
    // Once its window exists the dialog deletes itself with it. A creation that throws may
    // have made the window, so the dialog is not deleted then.
    CPluginDlg* dialog = made.release();
    if (!dialog->Create()) {
      // The window was never made (its creation fails before the dialog's first message), so
      // the dialog does not own itself yet.
      delete dialog;
      return nullptr;
    }
    return dialog->GetSafeHwnd();
  });
}

}  // extern "C"
