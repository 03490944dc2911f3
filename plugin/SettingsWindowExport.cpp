// The export that gives the host the settings window.
#include "bandreject/bandreject.h"
#include "ui/PluginDlg.h"

extern "C" {

HWND BANDREJECT_CALL CreateSettingsWindow(HWND parent, PluginSettings* settings) {
  // The dialog reads the record at once; without one there is nothing to edit.
  if (settings == nullptr) return nullptr;
  auto* dialog = new CPluginDlg(parent);
  dialog->SetSettings(settings);
  if (!dialog->Create()) {
    // The window was never made (its creation fails before the dialog's first message), so
    // the dialog does not own itself yet.
    delete dialog;
    return nullptr;
  }
  // From here on the dialog deletes itself when its window is destroyed.
  return dialog->GetSafeHwnd();
}

}  // extern "C"
