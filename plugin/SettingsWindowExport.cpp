// The export that gives the host the settings window.
#include "bandreject/bandreject.h"
#include "plugin/ExportGuard.h"
#include "plugin/SettingsWindowMaker.h"

extern "C" {

HWND BANDREJECT_CALL CreateSettingsWindow(HWND parent, PluginSettings* settings) {
  // The dialog reads the record at once; without one there is nothing to edit.
  if (settings == nullptr) return nullptr;
  return Guarded<HWND>(nullptr, [&]() -> HWND {
    const SettingsWindowMaker make = FindSettingsWindowMaker();
    return make != nullptr ? make(parent, settings) : nullptr;
  });
}

}  // extern "C"
