// Windows: a preset saved to the registry is what the system's own reg tool lists.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/PluginApi.h"
#include "tests/support/Scratch.h"

namespace {

// Lists the key with the system's reg tool and returns all it prints. The path is taken below
// HKCU, so the caller's key has to live there. If the tool cannot be started the result is empty,
// and the caller's searches then fail.
std::string RegQuery(const PluginChar* key) {
  const std::wstring command = L"reg query \"HKCU\\" + std::wstring(key) + L"\"";
  FILE* pipe = _wpopen(command.c_str(), L"r");
  if (pipe == nullptr) return std::string();
  std::string output;
  char chunk[256];
  while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) output += chunk;
  _pclose(pipe);
  return output;
}

TEST(PresetRegistry, SavedValuesAreFourByteNoneValues) {
  CScratch scratch;
  PluginSettings settings{};
  // 1.0 is stored as 32767, or 0x7FFF, whose bytes are listed lowest first as FF7F0000.
  settings.dryOut = 1.0;
  settings.volume2 = 0.5;
  settings.cutOffFreq = 1000;
  settings.bandWidth = -1;
  ASSERT_EQ(PluginApi::Get().SavePreset(nullptr, scratch.Key(), scratch.Root(), &settings), 1);
  const std::string listing = RegQuery(scratch.Key());
  // Four bytes each, little-endian: 32767, 16383, 1000 and all ones.
  for (const char* row :
       {"DryOut    REG_NONE    FF7F0000", "Volume2    REG_NONE    FF3F0000",
        "CutOffFreq    REG_NONE    E8030000", "BandWidth    REG_NONE    FFFFFFFF"}) {
    EXPECT_NE(listing.find(row), std::string::npos) << row << " in\n" << listing;
  }
}

}  // namespace
