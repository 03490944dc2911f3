#include <memory>
#include <string>

#include "platform/DynamicLibrary.h"
#include "platform/linux/LibraryFolder.h"
#include "plugin/SettingsWindowMaker.h"

namespace {

// Installed beside this library. Loaded once and kept: its windows may outlive any one call,
// and Cairo and the fonts under them cannot be unloaded cleanly.
struct LoadedMaker {
  LoadedMaker() {
    std::string error;
    library = platform::CDynamicLibrary::Open(
        platform::LibraryFolderOf(this) + "/libbandreject_settings_window.so", error);
    if (library) {
      maker =
          reinterpret_cast<SettingsWindowMaker>(library->Symbol("BandRejectMakeSettingsWindow"));
    }
  }
  std::unique_ptr<platform::CDynamicLibrary> library;
  SettingsWindowMaker maker = nullptr;
};

}  // namespace

SettingsWindowMaker FindSettingsWindowMaker() {
  static const LoadedMaker loaded;
  return loaded.maker;
}
