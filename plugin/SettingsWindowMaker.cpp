#include "plugin/SettingsWindowMaker.h"

#include <memory>

#include "plugin/ExportGuard.h"
#include "ui/PluginDlg.h"

HWND BandRejectMakeSettingsWindow(HWND parent, PluginSettings* settings) {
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
