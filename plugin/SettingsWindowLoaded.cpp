#include <memory>
#include <string>

#include "bandreject/x11.h"
#include "platform/loader/DynamicLibrary.h"
#include "platform/loader/LibraryFolder.h"
#include "plugin/ExportGuard.h"
#include "plugin/SettingsWindowMaker.h"

namespace {

// Installed beside this library, with the window layer under it. Loaded once and kept: its
// windows may outlive any one call, and Cairo and the fonts under them cannot be unloaded
// cleanly.
struct SettingsWindowLibrary {
  SettingsWindowLibrary() {
    std::string error;
    library = platform::CDynamicLibrary::Open(
        platform::LibraryFolderOf(this) + "/libbandreject_settings_window.so", error);
    if (!library) return;
    maker = reinterpret_cast<SettingsWindowMaker>(library->Symbol("BandRejectMakeSettingsWindow"));
    // Found in the window layer, which the library loads.
    descriptor =
        reinterpret_cast<WindowEventsDescriptorProc>(library->Symbol("WindowEventsDescriptor"));
    dispatch = reinterpret_cast<DispatchWindowEventsProc>(library->Symbol("DispatchWindowEvents"));
    timeout = reinterpret_cast<WindowEventsTimeoutProc>(library->Symbol("WindowEventsTimeout"));
  }
  std::unique_ptr<platform::CDynamicLibrary> library;
  SettingsWindowMaker maker = nullptr;
  WindowEventsDescriptorProc descriptor = nullptr;
  DispatchWindowEventsProc dispatch = nullptr;
  WindowEventsTimeoutProc timeout = nullptr;
};

const SettingsWindowLibrary& Loaded() {
  static const SettingsWindowLibrary loaded;
  return loaded;
}

}  // namespace

SettingsWindowMaker FindSettingsWindowMaker() { return Loaded().maker; }

// The window layer's events, for hosts that find them through this library's handle (x11.h).
// Without the layer there is no display: the answers the layer gives then.
extern "C" {

int WindowEventsDescriptor(void) {
  return Guarded(-1, [] {
    const auto call = Loaded().descriptor;
    return call != nullptr ? call() : -1;
  });
}

int DispatchWindowEvents(void) {
  return Guarded(0, [] {
    const auto call = Loaded().dispatch;
    return call != nullptr ? call() : 0;
  });
}

int WindowEventsTimeout(void) {
  return Guarded(-1, [] {
    const auto call = Loaded().timeout;
    return call != nullptr ? call() : -1;
  });
}

}  // extern "C"
