/*
 * Loads the drawing library the first time its functions are asked for and hands out the function
 * table that library exports. The table and the code it points to lie inside the library, so the
 * handle is held in a static for as long as they can be called.
 */
#include "host/pictures/Pictures.h"

#include <memory>

#include "host/CommandError.h"
#include "host/library/PluginLibrary.h"
#include "platform/loader/DynamicLibrary.h"

namespace cli {

namespace {

constexpr const char* kLibraryFile = "libbandreject_cli_pictures.so";

// Found where the plug-in library is. Kept loaded: Cairo and the fonts under it cannot be
// unloaded cleanly.
struct LoadedPictures {
  LoadedPictures() {
    std::string error;
    library = platform::CDynamicLibrary::Open(ProgramLibraryPath(kLibraryFile), error);
    if (!library) throw CCommandError("cannot load the drawing library: " + error);
    using Table = const PictureFunctions* (*)();
    const auto table = reinterpret_cast<Table>(library->Symbol("BandRejectCliPictures"));
    if (table == nullptr) {
      throw CCommandError(std::string("cannot load the drawing library: ") + kLibraryFile +
                          " has no BandRejectCliPictures");
    }
    functions = table();
  }
  std::unique_ptr<platform::CDynamicLibrary> library;
  const PictureFunctions* functions = nullptr;
};

}  // namespace

const PictureFunctions& Pictures() {
  // A constructor that throws leaves the static unset, so the next call tries the load again.
  static const LoadedPictures loaded;
  return *loaded.functions;
}

}  // namespace cli
