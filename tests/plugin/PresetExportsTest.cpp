// Initialize, InitializeXml, LoadPreset, SavePreset and SavePresetXml, called through the loaded
// library, in each backend.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "settings/XmlTree.h"
#include "tests/support/PluginApi.h"
#include "tests/support/Scratch.h"

namespace {

#define T(text) BANDREJECT_TEXT(text)

const PluginApi& Api() { return PluginApi::Get(); }

const PluginChar* const kNames[] = {T("DryOut"), T("Volume2"), T("CutOffFreq"), T("BandWidth")};

// The library allocated the record, so it goes back through the library's own Free and not through
// this program's delete.
struct CFreeSettings {
  void operator()(PluginSettings* settings) const { Api().Free(settings); }
};
using CLoaded = std::unique_ptr<PluginSettings, CFreeSettings>;

// The caller owns the result. If the load fails, the pointer stays null and the deleter is not
// run.
CLoaded FromXml(enXml& element) {
  PluginSettings* settings = nullptr;
  EXPECT_EQ(Api().InitializeXml(&element, &settings), 1);
  return CLoaded(settings);
}

int32_t Stored(const enXml& element, const PluginChar* name) {
  // No test here expects this number, so a value left unread does not pass for a stored one.
  int32_t value = -12345;
  EXPECT_TRUE(element.GetValueInt(name, value));
  return value;
}

PluginSettings Record(double gain, double volume2, int32_t cutOffFreq, int32_t bandWidth) {
  PluginSettings settings;
  // Clears the effect and callback pointers along with any padding, leaving just the four settings
  // below to differ from zero.
  std::memset(&settings, 0, sizeof settings);
  settings.dryOut = gain;
  settings.volume2 = volume2;
  settings.cutOffFreq = cutOffFreq;
  settings.bandWidth = bandWidth;
  return settings;
}

void ExpectDefaults(const PluginSettings& settings) {
  // The default gain is what a stored 32767 loads as, half a step above 1.0, and so it saves back
  // as 32767.
  EXPECT_EQ(settings.dryOut, 32767.5 / 32767.0);
  EXPECT_EQ(settings.volume2, 32767.5 / 32767.0);
  EXPECT_EQ(settings.cutOffFreq, 1000);
  EXPECT_EQ(settings.bandWidth, 400);
  EXPECT_EQ(settings.volumeEffect, nullptr);
  EXPECT_EQ(settings.bandRejectEffect, nullptr);
  EXPECT_EQ(settings.streamCallback, nullptr);
  EXPECT_EQ(settings.callbackContext, nullptr);
}

TEST(PresetExports, WithoutAPlaceTheDefaultsAreLoaded) {
  PluginSettings* settings = nullptr;
  // A key name alone selects no backend: without a file name or a root key there is nothing to
  // read.
  ASSERT_EQ(Api().Initialize(nullptr, T("Preset"), nullptr, &settings), 1);
  CLoaded owned(settings);
  ExpectDefaults(*settings);
  enXml empty;
  ExpectDefaults(*FromXml(empty));
  // Loading must not add the missing values to the element it reads.
  EXPECT_EQ(empty.FirstChild(), nullptr);
}

TEST(PresetExports, EveryStoredGainFrom0To32767SavesBackUnchanged) {
  enXml element;
  enXml saved;
  for (int32_t v = 0; v <= 32767; ++v) {
    element.SetValueInt(T("DryOut"), v);
    // Volume2 runs against DryOut. Their sum is odd, so the two are never equal and a mix-up of
    // the names fails at every step.
    element.SetValueInt(T("Volume2"), 32767 - v);
    CLoaded settings = FromXml(element);
    // The half step protects the round trip: multiplied by 32767 again, the gain lands near v +
    // 0.5, where a rounding error cannot push the truncation down to v - 1.
    ASSERT_EQ(settings->dryOut, (v + 0.5) / 32767.0) << v;
    // `saved` is reused for every step, so each save has to replace the values of the one before.
    ASSERT_EQ(Api().SavePresetXml(&saved, settings.get()), 1);
    ASSERT_EQ(Stored(saved, T("DryOut")), v);
    ASSERT_EQ(Stored(saved, T("Volume2")), 32767 - v);
  }
}

TEST(PresetExports, GainsSaveTruncatedAndFrequenciesAsTheyAre) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The expected values come from scaling by 32767 into a 64-bit integer and keeping its low 32
  // bits. Converting straight to 32 bits would give other results for the large gains.
  const struct {
    double gain;
    int32_t stored;
  } cases[] = {
      {0.5, 16383},                                             // 16383.5 truncated, not rounded
      {1.0, 32767},        {0.5 / 32767.0, 0}, {-0.5, -16383},  // toward zero
      {262144.0, -262144},  // 0x1FFFC0000 steps: the low 32 bits are 0xFFFC0000
      {1e300, -1},          // beyond 64 bits: saturated, low 32 bits all ones
      {-1e300, 0},          // INT64_MIN's low 32 bits
      {inf, -1},           {nan, 0},
  };
  for (const auto& c : cases) {
    // The frequencies are not scaled or clamped: a negative one, and one that does not fit 16
    // bits, must come out as they went in.
    const PluginSettings settings = Record(c.gain, c.gain, -5, 70000);
    enXml element;
    ASSERT_EQ(Api().SavePresetXml(&element, &settings), 1);
    EXPECT_EQ(Stored(element, T("DryOut")), c.stored) << c.gain;
    EXPECT_EQ(Stored(element, T("Volume2")), c.stored) << c.gain;
    EXPECT_EQ(Stored(element, T("CutOffFreq")), -5);
    EXPECT_EQ(Stored(element, T("BandWidth")), 70000);
  }
}

TEST(PresetExports, StoredValuesAreTakenAsUnsigned) {
  enXml element;
  element.SetValueInt(T("DryOut"), -1);
  element.SetValueInt(T("CutOffFreq"), -1);
  CLoaded settings = FromXml(element);
  // -1 is read as 4294967295 before the half step is added. The frequency below keeps the same
  // bits in a signed field and so stays -1.
  EXPECT_EQ(settings->dryOut, 4294967295.5 / 32767.0);
  EXPECT_EQ(settings->volume2, 32767.5 / 32767.0);
  EXPECT_EQ(settings->cutOffFreq, -1);
  EXPECT_EQ(settings->bandWidth, 400);
}

TEST(PresetExports, TheHostsTreeTakesThePluginsChildrenAndDestroysThem) {
  // The host (this program) builds the tree, the library adds children that it allocates and
  // the host destroys them: both must share the class and the heap.
  auto* root = new enXml;
  root->name = T("Preset");
  // Spelled in lower case on purpose: names match without regard to case, so the save has to reuse
  // this child and not add a second one.
  enXml* mine = root->CreateChild(T("cutofffreq"));
  mine->SetAttribute(T("Note"), T("the host's"));
  const PluginSettings settings = Record(0.25, 0.75, 2500, 300);
  ASSERT_EQ(Api().SavePresetXml(root, &settings), 1);
  EXPECT_EQ(root->FirstChildElement(), mine);
  // The host's own attribute stays first and the saved value is added behind it.
  ASSERT_EQ(mine->attributes.size(), 2u);
  EXPECT_EQ(mine->attributes[1].second, WideString(T("2500")));
  int children = 0;
  for (enXml* c = root->FirstChildElement(); c != nullptr; c = c->NextSiblingElement()) {
    ++children;
    c->SetAttribute(T("Grown"), WideString(200, 'x'));  // grows the library's storage here
  }
  // The host's child plus the three that the save had to add: DryOut, Volume2 and BandWidth.
  EXPECT_EQ(children, 4);
  EXPECT_EQ(root->LastChild(), root->FindChild(T("BandWidth")));
  CLoaded loaded = FromXml(*root);
  EXPECT_EQ(loaded->cutOffFreq, 2500);
  // 0.25 * 32767 is 8191.75, stored as 8191 and loaded half a step higher.
  EXPECT_EQ(loaded->dryOut, (8191 + 0.5) / 32767.0);
  delete root;
}

class PresetPlaces : public ::testing::Test {
 protected:
  CScratch scratch;
  // Built from `scratch`, so it has to be declared after it.
  const TestWideString ini = scratch.File("presets.ini");

  // Each backend, as (fileName, keyName, rootKey).
  struct CPlace {
    const char* what;
    const PluginChar* fileName;
    const PluginChar* keyName;
    HKEY rootKey;
  };
  // The rows point into the fixture's strings and must not outlive it. The registry row names the
  // file as well: it is the root key that selects the registry, and a null one leaves the INI
  // file.
  std::vector<CPlace> Places() const {
    return {{"registry", ini.c_str(), scratch.Key(), scratch.Root()},
            {"INI file", ini.c_str(), T("Preset"), nullptr}};
  }
};

TEST_F(PresetPlaces, SavedValuesLoadBackAndLoadPresetEqualsInitialize) {
  for (const CPlace& place : Places()) {
    for (int32_t v : {0, 1, 16383, 32766, 32767}) {
      // The first gain sits half a step up and returns exactly. The second sits on the step
      // itself, where the product may fall just below v, so its expected value is worked out by
      // the same truncation further down.
      const PluginSettings original = Record((v + 0.5) / 32767.0, v / 32767.0, 20 + v, v + 1);
      ASSERT_EQ(Api().SavePreset(place.fileName, place.keyName, place.rootKey, &original), 1)
          << place.what;
      PluginSettings* first = nullptr;
      PluginSettings* second = nullptr;
      ASSERT_EQ(Api().Initialize(place.fileName, place.keyName, place.rootKey, &first), 1);
      ASSERT_EQ(Api().LoadPreset(place.fileName, place.keyName, place.rootKey, &second), 1);
      CLoaded a(first);
      CLoaded b(second);
      // Compares the records byte by byte, so the pointers and any padding have to agree as well.
      EXPECT_EQ(std::memcmp(first, second, sizeof(PluginSettings)), 0) << place.what;
      EXPECT_EQ(first->dryOut, original.dryOut) << place.what << " " << v;
      const auto truncated = static_cast<int64_t>(original.volume2 * 32767.0);
      EXPECT_EQ(first->volume2, (truncated + 0.5) / 32767.0) << place.what << " " << v;
      EXPECT_EQ(first->cutOffFreq, 20 + v) << place.what;
      EXPECT_EQ(first->bandWidth, v + 1) << place.what;
      EXPECT_EQ(first->volumeEffect, nullptr);
      EXPECT_EQ(first->streamCallback, nullptr);
    }
  }
}

TEST_F(PresetPlaces, MissingValuesKeepTheirDefaults) {
  // The frequency stands in another section and must not be picked up, so the default of 1000 is
  // expected for it.
  scratch.Write("presets.ini", "[Preset]\nBandWidth=250\n[Other]\nCutOffFreq=5\n");
  PluginSettings* settings = nullptr;
  // The lower-case name has to find [Preset], as section names match without regard to case.
  ASSERT_EQ(Api().Initialize(ini.c_str(), T("preset"), nullptr, &settings), 1);
  CLoaded owned(settings);
  EXPECT_EQ(settings->bandWidth, 250);
  EXPECT_EQ(settings->cutOffFreq, 1000);
  EXPECT_EQ(settings->dryOut, 32767.5 / 32767.0);

  // A registry key that does not exist: every default.
  ASSERT_EQ(Api().Initialize(nullptr, scratch.Key(), scratch.Root(), &settings), 1);
  CLoaded fromRegistry(settings);
  ExpectDefaults(*settings);
}

TEST_F(PresetPlaces, TheIniFileHoldsDecimalText) {
  const PluginSettings settings = Record(0.5, 1.0, 1000, 400);
  ASSERT_EQ(Api().SavePreset(ini.c_str(), T("Preset"), nullptr, &settings), 1);
  const std::string text = scratch.Read("presets.ini");
  // Searched as parts of the text, so neither the order of the lines nor their endings matter.
  for (const char* line : {"DryOut=16383", "Volume2=32767", "CutOffFreq=1000", "BandWidth=400"}) {
    EXPECT_NE(text.find(line), std::string::npos) << text;
  }
}

TEST_F(PresetPlaces, AKeyThatCannotBeCreatedIsReported) {
  const PluginSettings settings = Record(1.0, 1.0, 1000, 400);
  // A key path cannot begin with a backslash, so creating the key fails and the save returns 0.
  EXPECT_EQ(Api().SavePreset(nullptr, T("\\bad"), scratch.Root(), &settings), 0);
  // Nowhere to store: nothing to fail.
  EXPECT_EQ(Api().SavePreset(nullptr, T("Preset"), nullptr, &settings), 1);
}

TEST_F(PresetPlaces, AnIniFileThatCannotBeWrittenIsReported) {
  const PluginSettings settings = Record(1.0, 1.0, 1000, 400);
  std::filesystem::create_directory(scratch.Path("folder"));
  struct Case {
    const char* what;
    TestWideString fileName;
  };
  const Case cases[] = {{"a folder as the file", scratch.File("folder")},
                        {"a file in a missing folder", scratch.File("missing/presets.ini")}};
  for (const Case& c : cases) {
    EXPECT_EQ(Api().SavePreset(c.fileName.c_str(), T("Preset"), nullptr, &settings), 0) << c.what;
  }
#ifndef _WIN32
  // The Linux layer refuses a name that would break the file's lines; Windows' own INI
  // functions write it as it is and report success, which is then the build's answer.
  EXPECT_EQ(Api().SavePreset(ini.c_str(), T("Pre\nset"), nullptr, &settings), 0)
      << "a section name with a line break";
#endif
  // The failed save must not have created the folder that its path lacked.
  EXPECT_FALSE(std::filesystem::exists(scratch.Path("missing")));
}

// The missing out pointer or record is what gets these calls refused; a missing place alone still
// succeeds with the defaults or with nothing stored.
TEST(PresetExports, NullArgumentsAreRefused) {
  EXPECT_EQ(Api().Initialize(nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(Api().InitializeXml(nullptr, nullptr), 0);
  EXPECT_EQ(Api().SavePreset(nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(Api().SavePresetXml(nullptr, nullptr), 0);
}

// A place named and a null out, or a null record: nothing read, allocated or stored (a leak
// check sees the first).
TEST_F(PresetPlaces, ANullOutOrRecordTouchesNothing) {
  const PluginSettings settings = Record(0.5, 0.5, 50, 10);
  for (const CPlace& place : Places()) {
    // Stores a preset first, so the refused loads below have something they could have read.
    ASSERT_EQ(Api().SavePreset(place.fileName, place.keyName, place.rootKey, &settings), 1);
    EXPECT_EQ(Api().Initialize(place.fileName, place.keyName, place.rootKey, nullptr), 0);
    EXPECT_EQ(Api().LoadPreset(place.fileName, place.keyName, place.rootKey, nullptr), 0);
    EXPECT_EQ(Api().SavePreset(place.fileName, place.keyName, place.rootKey, nullptr), 0);
  }
  const std::string file = scratch.Read("presets.ini");
  // Uses a section the file does not have yet, so that a stray write would show in the comparison.
  EXPECT_EQ(Api().SavePreset(ini.c_str(), T("Other"), nullptr, nullptr), 0);
  EXPECT_EQ(scratch.Read("presets.ini"), file);

  enXml element;
  EXPECT_EQ(Api().InitializeXml(&element, nullptr), 0);
  EXPECT_EQ(Api().SavePresetXml(&element, nullptr), 0);
  EXPECT_EQ(element.FirstChild(), nullptr);
}

TEST(PresetExports, ANullElementLoadsTheDefaultsAndStoresNothing) {
  PluginSettings* settings = nullptr;
  ASSERT_EQ(Api().InitializeXml(nullptr, &settings), 1);
  CLoaded loaded(settings);
  ExpectDefaults(*settings);
  const PluginSettings record = Record(0.5, 0.5, 50, 10);
  EXPECT_EQ(Api().SavePresetXml(nullptr, &record), 1);
}

// Without keyName a root key or a file names no key or section: the defaults, whatever the file
// or the root key holds, and a save that stores nothing and says so.
TEST_F(PresetPlaces, ANullKeyNameReadsAndWritesNothing) {
  // Windows would read a null section as the list of section names: "123" for this file.
  scratch.Write("presets.ini", "[123]\nDryOut=5\nCutOffFreq=50\n");
  const PluginSettings record = Record(0.5, 0.5, 50, 10);
  for (const CPlace& place : Places()) {
    PluginSettings* settings = nullptr;
    ASSERT_EQ(Api().Initialize(place.fileName, nullptr, place.rootKey, &settings), 1) << place.what;
    CLoaded loaded(settings);
    ExpectDefaults(*settings);
    // A place named without a key is a failed save, unlike a save with no place at all, which
    // returns 1.
    EXPECT_EQ(Api().SavePreset(place.fileName, nullptr, place.rootKey, &record), 0) << place.what;
  }
  EXPECT_EQ(scratch.Read("presets.ini"), "[123]\nDryOut=5\nCutOffFreq=50\n");
  // Nothing went onto the root key itself.
  PluginSettings* settings = nullptr;
  ASSERT_EQ(Api().Initialize(nullptr, T(""), scratch.Root(), &settings), 1);
  CLoaded root(settings);
  ExpectDefaults(*settings);
}

}  // namespace
