// Loading and saving a preset through the loaded library, in each backend: the registry (our
// hive file on Linux), an INI file and an XML element.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bandreject/bandreject.h"
#include "host/PluginExports.h"
#include "platform/Registry.h"
#include "platform/linux/RegistryHive.h"
#include "settings/XmlTree.h"

namespace {

// The library beside the benchmark, or null when it cannot be loaded.
const CLoadedPlugin* Plugin() {
  static std::string error;
  static const auto plugin = LoadPluginBesideProgram(error);
  return plugin.get();
}

// A folder of the benchmark's own, with the registry hive pointed into it.
class CScratchFolder {
 public:
  CScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "preset-bench-XXXXXX").string();
    folder_ = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    setenv("BANDREJECT_REGISTRY", (folder_ + "/registry").c_str(), 1);
  }
  ~CScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::string Hive() const { return folder_ + "/registry"; }
  std::u16string File(const char* name) const {
    const std::string path = folder_ + "/" + name;
    return std::u16string(path.begin(), path.end());
  }

 private:
  std::string folder_;
};

enum class Backend { kRegistry, kIni, kXml };

struct CPlace {
  std::u16string ini;
  std::u16string key = u"Software\\Bench\\Preset";
  HKEY root = nullptr;
  const char16_t* fileName = nullptr;
};

// Other keys in the hive, so that its size shows in the figures; written in one go.
void FillHive(const CScratchFolder& scratch, int otherKeys) {
  platform::CRegistryHive hive;
  for (int i = 0; i < otherKeys; ++i) {
    const std::string name = "Key" + std::to_string(i);
    const std::vector<std::u16string> path = {u"Software", u"Other",
                                              std::u16string(name.begin(), name.end())};
    hive.AddKey(1, path);
    for (const char16_t* valueName : {u"DryOut", u"Volume2", u"CutOffFreq", u"BandWidth"}) {
      hive.SetValue(1, path, valueName, platform::kRegistryTypeNone, std::string(4, '\x7f'));
    }
  }
  std::ofstream(scratch.Hive(), std::ios::binary) << hive.Format();
}

bool Ready(benchmark::State& state) {
  if (Plugin() != nullptr) return true;
  state.SkipWithError("cannot load the plug-in library");
  return false;
}

void BM_SavePreset(benchmark::State& state, Backend backend) {
  if (!Ready(state)) return;
  CScratchFolder scratch;
  FillHive(scratch, static_cast<int>(state.range(0)));
  CPlace place;
  place.ini = scratch.File("presets.ini");
  if (backend == Backend::kRegistry) place.root = HKEY_CURRENT_USER;
  if (backend == Backend::kIni) place.fileName = place.ini.c_str();
  enXml element;
  PluginSettings settings{};
  settings.dryOut = 0.5;
  settings.volume2 = 1.0;
  settings.cutOffFreq = 1000;
  settings.bandWidth = 400;
  for (auto _ : state) {
    settings.cutOffFreq = 1000 + static_cast<int32_t>(state.iterations() % 1000);
    const int result = backend == Backend::kXml
                           ? Plugin()->exports.SavePresetXml(&element, &settings)
                           : Plugin()->exports.SavePreset(place.fileName, place.key.c_str(),
                                                          place.root, &settings);
    benchmark::DoNotOptimize(result);
  }
}

void BM_LoadPreset(benchmark::State& state, Backend backend) {
  if (!Ready(state)) return;
  CScratchFolder scratch;
  FillHive(scratch, static_cast<int>(state.range(0)));
  CPlace place;
  place.ini = scratch.File("presets.ini");
  if (backend == Backend::kRegistry) place.root = HKEY_CURRENT_USER;
  if (backend == Backend::kIni) place.fileName = place.ini.c_str();
  enXml element;
  PluginSettings saved{};
  saved.dryOut = 0.5;
  saved.cutOffFreq = 2000;
  if (backend == Backend::kXml) {
    Plugin()->exports.SavePresetXml(&element, &saved);
  } else {
    Plugin()->exports.SavePreset(place.fileName, place.key.c_str(), place.root, &saved);
  }
  for (auto _ : state) {
    PluginSettings* settings = nullptr;
    if (backend == Backend::kXml) {
      Plugin()->exports.InitializeXml(&element, &settings);
    } else {
      Plugin()->exports.Initialize(place.fileName, place.key.c_str(), place.root, &settings);
    }
    benchmark::DoNotOptimize(settings->cutOffFreq);
    Plugin()->exports.Free(settings);
  }
}

}  // namespace

// The argument is the number of other keys in the registry hive (none for INI and XML).
BENCHMARK_CAPTURE(BM_SavePreset, Registry, Backend::kRegistry)->Arg(0)->Arg(1000);
BENCHMARK_CAPTURE(BM_LoadPreset, Registry, Backend::kRegistry)->Arg(0)->Arg(1000);
BENCHMARK_CAPTURE(BM_SavePreset, Ini, Backend::kIni)->Arg(0);
BENCHMARK_CAPTURE(BM_LoadPreset, Ini, Backend::kIni)->Arg(0);
BENCHMARK_CAPTURE(BM_SavePreset, Xml, Backend::kXml)->Arg(0);
BENCHMARK_CAPTURE(BM_LoadPreset, Xml, Backend::kXml)->Arg(0);

BENCHMARK_MAIN();
