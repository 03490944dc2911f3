// The preset exports: a settings record made from stored values or defaults, and a record's
// values stored, through the typed value store. The four stored values are defined once, in
// kStoredValues.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "bandreject/bandreject.h"
#include "plugin/ExportGuard.h"
#include "settings/Parameters.h"
#include "settings/ValueStore.h"

namespace {

// Gains are stored as integers in 1/32767 steps. Loading adds half a step, so that any stored
// value 0..32767 loads to a gain that truncates back to the same value.
constexpr double kGainSteps = 32767.0;

constexpr double GainFromStored(uint32_t stored) {
  return (static_cast<double>(stored) + 0.5) / kGainSteps;
}

// Nothing stored: the gains load as the record's default gain.
constexpr uint32_t kStoredDefaultGain = 32767;
static_assert(GainFromStored(kStoredDefaultGain) == parameters::kGain.defaultValue);

uint32_t StoredFromGain(double gain) {
  // Truncated toward zero to 64 bits, the low 32 bits kept. Gains beyond the 64-bit range (and
  // NaN) would make the conversion undefined: they saturate (NaN stores 0).
  const double steps = gain * kGainSteps;
  if (std::isnan(steps)) return 0;
  constexpr double kLimit = 9223372036854775807.0;  // 2^63, the first double beyond int64
  const int64_t whole = steps >= kLimit    ? INT64_MAX
                        : steps <= -kLimit ? INT64_MIN
                                           : static_cast<int64_t>(steps);
  return static_cast<uint32_t>(static_cast<uint64_t>(whole));
}

struct CStoredValue {
  const PluginChar* name;
  uint32_t defaultValue;
  void (*load)(PluginSettings& settings, uint32_t stored);
  uint32_t (*save)(const PluginSettings& settings);
};

// In this order in every store; all of type "DWORD". Volume2, a second gain that nothing
// applies, is stored like the gain but is no parameter a user sets.
const CStoredValue kStoredValues[] = {
    {parameters::kGain.storedName, kStoredDefaultGain,
     [](PluginSettings& s, uint32_t v) { s.dryOut = GainFromStored(v); },
     [](const PluginSettings& s) { return StoredFromGain(s.dryOut); }},
    {BANDREJECT_TEXT("Volume2"), kStoredDefaultGain,
     [](PluginSettings& s, uint32_t v) { s.volume2 = GainFromStored(v); },
     [](const PluginSettings& s) { return StoredFromGain(s.volume2); }},
    {parameters::kCenter.storedName, static_cast<uint32_t>(parameters::kCenter.defaultValue),
     [](PluginSettings& s, uint32_t v) { s.cutOffFreq = static_cast<int32_t>(v); },
     [](const PluginSettings& s) { return static_cast<uint32_t>(s.cutOffFreq); }},
    {parameters::kWidth.storedName, static_cast<uint32_t>(parameters::kWidth.defaultValue),
     [](PluginSettings& s, uint32_t v) { s.bandWidth = static_cast<int32_t>(v); },
     [](const PluginSettings& s) { return static_cast<uint32_t>(s.bandWidth); }},
};
constexpr std::size_t kValueCount = sizeof kStoredValues / sizeof kStoredValues[0];
static_assert(kValueCount == 4, "the calls below pass one pointer per stored value");

const PluginChar kTypes[] = BANDREJECT_TEXT("DWORD DWORD DWORD DWORD");

struct CStoredNames {
  const PluginChar* names[kValueCount];
  CStoredNames() {
    for (std::size_t i = 0; i < kValueCount; ++i) names[i] = kStoredValues[i].name;
  }
};
const CStoredNames kNames;

// A root key or a file name without keyName names no key or section. The platforms would part
// ways there (the registry would use the root key itself; Windows reads a null section as the
// list of the file's section names), so such a place is neither read nor written.
bool KeyMissing(const PluginChar* fileName, const PluginChar* keyName, HKEY rootKey) {
  return keyName == nullptr && (rootKey != nullptr || fileName != nullptr);
}

int LoadSettings(const PluginChar* fileName, const PluginChar* keyName, HKEY rootKey,
                 enXml* element, PluginSettings** out) {
  if (out == nullptr) return 0;
  *out = nullptr;
  if (element == nullptr && KeyMissing(fileName, keyName, rootKey)) {
    fileName = nullptr;
    rootKey = nullptr;
  }
  uint32_t stored[kValueCount];
  for (std::size_t i = 0; i < kValueCount; ++i) stored[i] = kStoredValues[i].defaultValue;
  PluginSettings image;
  std::memset(&image, 0, sizeof image);
  // Values the store does not find keep their defaults; a failed read is not reported.
  ReadValues(fileName, keyName, rootKey, element, kNames.names, kTypes, &stored[0], &stored[1],
             &stored[2], &stored[3]);
  for (std::size_t i = 0; i < kValueCount; ++i) kStoredValues[i].load(image, stored[i]);

  auto* settings = static_cast<PluginSettings*>(std::malloc(sizeof(PluginSettings)));
  if (settings == nullptr) return 0;
  std::memcpy(settings, &image, sizeof image);
  *out = settings;
  return 1;
}

int SaveSettings(const PluginChar* fileName, const PluginChar* keyName, HKEY rootKey,
                 enXml* element, const PluginSettings* settings) {
  if (settings == nullptr) return 0;
  if (element == nullptr && KeyMissing(fileName, keyName, rootKey)) return 0;
  uint32_t stored[kValueCount];
  for (std::size_t i = 0; i < kValueCount; ++i) stored[i] = kStoredValues[i].save(*settings);
  return WriteValues(fileName, keyName, rootKey, element, kNames.names, kTypes, &stored[0],
                     &stored[1], &stored[2], &stored[3]);
}

}  // namespace

extern "C" {

// A failed load (an exception from the store) leaves *out null and returns 0; a failed save
// returns 0.

int BANDREJECT_CALL Initialize(const PluginChar* fileName, const PluginChar* keyName, HKEY rootKey,
                               PluginSettings** out) {
  return Guarded(0, [&] { return LoadSettings(fileName, keyName, rootKey, nullptr, out); });
}

int BANDREJECT_CALL InitializeXml(enXml* element, PluginSettings** out) {
  return Guarded(0, [&] { return LoadSettings(nullptr, nullptr, nullptr, element, out); });
}

int BANDREJECT_CALL LoadPreset(const PluginChar* fileName, const PluginChar* keyName, HKEY rootKey,
                               PluginSettings** out) {
  return Initialize(fileName, keyName, rootKey, out);
}

int BANDREJECT_CALL SavePreset(const PluginChar* fileName, const PluginChar* keyName, HKEY rootKey,
                               const PluginSettings* settings) {
  return Guarded(0, [&] { return SaveSettings(fileName, keyName, rootKey, nullptr, settings); });
}

int BANDREJECT_CALL SavePresetXml(enXml* element, const PluginSettings* settings) {
  return Guarded(0, [&] { return SaveSettings(nullptr, nullptr, nullptr, element, settings); });
}

}  // extern "C"
