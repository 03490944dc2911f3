/*
 * Resolves a fixed set of plug-in functions by name and stores their addresses in typed pointers,
 * stopping at the first name that is not found. LoadPluginBesideProgram builds the path, opens the
 * library and only then binds it, so a caller gets either a fully bound plug-in or null with a
 * reason.
 */
#include "host/PluginExports.h"

namespace {

template <typename Proc>
bool Find(const platform::CDynamicLibrary& library, Proc& proc, const char* name) {
  proc = reinterpret_cast<Proc>(library.Symbol(name));
  return proc != nullptr;
}

}  // namespace

const char* CPluginExports::Bind(const platform::CDynamicLibrary& library) {
// The member's own name, turned into a string, is the symbol looked up, so renaming a member
// changes the export it needs.
#define BANDREJECT_FIND(name) \
  if (!Find(library, name, #name)) return #name
  BANDREJECT_FIND(PlugInInfo);
  BANDREJECT_FIND(CopySettings);
  BANDREJECT_FIND(Free);
  BANDREJECT_FIND(SetStreamCallBack);
  BANDREJECT_FIND(OpenStream);
  BANDREJECT_FIND(ProcessStream);
  BANDREJECT_FIND(CloseStream);
  BANDREJECT_FIND(Initialize);
  BANDREJECT_FIND(InitializeXml);
  BANDREJECT_FIND(LoadPreset);
  BANDREJECT_FIND(SavePreset);
  BANDREJECT_FIND(SavePresetXml);
  BANDREJECT_FIND(CreateSettingsWindow);
#undef BANDREJECT_FIND
  return nullptr;
}

std::unique_ptr<CLoadedPlugin> LoadPluginBesideProgram(std::string& error) {
  auto loaded = std::make_unique<CLoadedPlugin>();
  const std::string path =
      platform::ExecutableDirectory() + "/" + platform::PluginLibraryFileName();
  loaded->library = platform::CDynamicLibrary::Open(path, error);
  if (!loaded->library) return nullptr;
  if (const char* missing = loaded->exports.Bind(*loaded->library)) {
    error = path + " does not export " + missing;
    return nullptr;
  }
  return loaded;
}
