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

#include "RegistryHive.h"
#include "bandreject/bandreject.h"
#include "bench/BenchPlugin.h"
#include "platform/storage/Registry.h"
#include "settings/XmlTree.h"

namespace {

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

// Where one benchmark keeps its preset: a key of the registry hive, a section of an INI file
// or an XML element, in a scratch folder whose hive holds otherKeys other keys.
class CPresetPlace {
 public:
  CPresetPlace(Backend backend, int otherKeys)
      : backend_(backend), ini_(scratch_.File("presets.ini")) {
    FillHive(scratch_, otherKeys);
  }

  int Save(const CPluginExports& api, const PluginSettings& settings) {
    if (backend_ == Backend::kXml) return api.SavePresetXml(&element_, &settings);
    return api.SavePreset(FileName(), kKey, Root(), &settings);
  }
  PluginSettings* Load(const CPluginExports& api) {
    PluginSettings* settings = nullptr;
    if (backend_ == Backend::kXml) {
      api.InitializeXml(&element_, &settings);
    } else {
      api.Initialize(FileName(), kKey, Root(), &settings);
    }
    return settings;
  }

 private:
  static constexpr const char16_t* kKey = u"Software\\Bench\\Preset";
  const char16_t* FileName() const { return backend_ == Backend::kIni ? ini_.c_str() : nullptr; }
  HKEY Root() const { return backend_ == Backend::kRegistry ? HKEY_CURRENT_USER : nullptr; }

  const Backend backend_;
  CScratchFolder scratch_;
  const std::u16string ini_;
  enXml element_;
};

void BM_SavePreset(benchmark::State& state, Backend backend) {
  const CPluginExports* api = PluginOrSkip(state);
  if (api == nullptr) return;
  CPresetPlace place(backend, static_cast<int>(state.range(0)));
  PluginSettings settings{};
  settings.dryOut = 0.5;
  settings.volume2 = 1.0;
  settings.cutOffFreq = 1000;
  settings.bandWidth = 400;
  for (auto _ : state) {
    settings.cutOffFreq = 1000 + static_cast<int32_t>(state.iterations() % 1000);
    benchmark::DoNotOptimize(place.Save(*api, settings));
  }
}

void BM_LoadPreset(benchmark::State& state, Backend backend) {
  const CPluginExports* api = PluginOrSkip(state);
  if (api == nullptr) return;
  CPresetPlace place(backend, static_cast<int>(state.range(0)));
  PluginSettings saved{};
  saved.dryOut = 0.5;
  saved.cutOffFreq = 2000;
  place.Save(*api, saved);
  for (auto _ : state) {
    PluginSettings* settings = place.Load(*api);
    benchmark::DoNotOptimize(settings->cutOffFreq);
    api->Free(settings);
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
