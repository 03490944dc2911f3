// Linux: a preset saved to the registry is what the hive file lists.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/PluginApi.h"
#include "tests/support/Scratch.h"

namespace {

TEST(PresetRegistry, SavedValuesAreFourByteNoneValues) {
  CScratch scratch;
  PluginSettings settings{};
  settings.dryOut = 1.0;
  settings.volume2 = 0.5;
  settings.cutOffFreq = 1000;
  settings.bandWidth = -1;
  ASSERT_EQ(PluginApi::Get().SavePreset(nullptr, scratch.Key(), scratch.Root(), &settings), 1);
  const std::string hive = scratch.Read("registry");
  // Type 0 (REG_NONE), four bytes each, little-endian: 32767, 16383, 1000 and all ones.
  for (const char* row :
       {"value \"DryOut\" 0 ff7f0000\n", "value \"Volume2\" 0 ff3f0000\n",
        "value \"CutOffFreq\" 0 e8030000\n", "value \"BandWidth\" 0 ffffffff\n"}) {
    EXPECT_NE(hive.find(row), std::string::npos) << row << " in\n" << hive;
  }
}

}  // namespace
