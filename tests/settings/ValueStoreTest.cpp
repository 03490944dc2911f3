// ReadValues and WriteValues in each backend. The same cases run on both builds: under Wine the
// registry and INI functions are Windows' own, so they pin down the Linux build's layer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/storage/Registry.h"
#include "settings/ValueStore.h"
#include "tests/support/Scratch.h"

namespace {

#define T(text) BANDREJECT_TEXT(text)

// Paired with the type list by position: token i reads or writes under kNames[i]. The list may
// hold fewer tokens than there are names; the rest go unused.
const PluginChar* const kNames[] = {T("DryOut"),    T("Volume2"), T("CutOffFreq"),
                                    T("BandWidth"), T("Fifth"),   T("Sixth")};
const PluginChar kFourDwords[] = T("DWORD DWORD DWORD DWORD");

// For text that is not a literal, such as the type lists in the case table, and for comparing with
// stored strings.
WideString W(const char* text) { return Wide(text); }

// GoogleTest builds a new fixture for each test. scratch must stay declared before ini, because
// ini's initializer calls it. ini is only a path: the file appears once a test writes it.
class ValueStore : public ::testing::Test {
 protected:
  CScratch scratch;
  const WideString ini = scratch.File("presets.ini");
  const PluginChar* Section() const { return T("Preset"); }

  // Looks at the stored value directly, without ReadValues, so that its type and size can be
  // checked. A missing key and a missing value both come back as kRegistryNotFound, and when the
  // key cannot be opened type and size keep what the caller put in.
  int32_t QueryType(const PluginChar* name, uint32_t& type, uint32_t& size) {
    HKEY key = nullptr;
    int32_t status = platform::OpenRegistryKey(scratch.Root(), scratch.Key(), &key);
    if (status != 0) return status;
    uint8_t data[16];
    // Goes in as the buffer's capacity and comes back as the length of the stored data.
    size = sizeof data;
    status = platform::QueryRegistryValue(key, name, &type, data, &size);
    platform::CloseRegistryKey(key);
    return status;
  }
};

// A section name alone selects no backend. The two functions report success differently:
// ReadValues returns 0, a status code, while WriteValues returns 1, a truth value.
TEST_F(ValueStore, WithoutAnyBackendNothingIsReadOrWritten) {
  int32_t values[4] = {1, 2, 3, 4};
  EXPECT_EQ(ReadValues(nullptr, Section(), nullptr, nullptr, kNames, kFourDwords, &values[0],
                       &values[1], &values[2], &values[3]),
            0);
  EXPECT_EQ(values[0], 1);
  EXPECT_EQ(values[3], 4);
  EXPECT_EQ(WriteValues(nullptr, Section(), nullptr, nullptr, kNames, kFourDwords, &values[0],
                        &values[1], &values[2], &values[3]),
            1);
}

// All three backends are offered at once. Only the element may receive the value: the registry key
// must not even be created, and the INI file stays empty.
TEST_F(ValueStore, AnElementWinsOverTheRegistry) {
  enXml element;
  int32_t value = 5;
  EXPECT_EQ(
      WriteValues(ini.c_str(), scratch.Key(), scratch.Root(), &element, kNames, T("DWORD"), &value),
      1);
  EXPECT_NE(element.FindChild(T("DryOut")), nullptr);
  HKEY key = nullptr;
  EXPECT_EQ(platform::OpenRegistryKey(scratch.Root(), scratch.Key(), &key),
            platform::kRegistryNotFound);
  EXPECT_TRUE(scratch.Read("presets.ini").empty());
}

// Every token uses up one name and one pointer, even when it is empty or unknown. In "DWORD WORD
// INT uint" the unknown WORD takes Volume2 and &values[1], so INT still reads CutOffFreq, 12, into
// values[2]. Keywords match in either case.
TEST_F(ValueStore, TokensAreSplitAtSingleBlanksAndEachTakesANameAndAPointer) {
  enXml element;
  // Each name gets its own number, so a result shows which name was read, and its place in values
  // shows which pointer was used.
  for (int i = 0; i < 6; ++i) element.SetValueInt(kNames[i], 10 + i);
  const struct {
    const char* types;
    int32_t expected[4];  // 0 where the variable must stay 0
  } cases[] = {
      {"dword DWORD Dword", {10, 11, 12, 0}},
      {"DWORD  DWORD", {10, 0, 12, 0}},  // the empty middle token uses Volume2 and the 2nd pointer
      {"DWORD DWORD ", {10, 11, 0, 0}},  // a trailing blank ends the list
      {" DWORD", {0, 11, 0, 0}},         // a leading blank: an empty first token
      {"DWORD\tDWORD", {0, 0, 0, 0}},    // a tab is part of the token
      {"DWORD WORD INT uint", {10, 0, 12, 13}},
      {"", {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    int32_t values[4] = {0, 0, 0, 0};
    const WideString types = W(c.types);
    EXPECT_EQ(ReadValues(nullptr, nullptr, nullptr, &element, kNames, types.c_str(), &values[0],
                         &values[1], &values[2], &values[3]),
              0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(values[i], c.expected[i]) << c.types << " #" << i;
  }
}

// Spreads the array into one pointer argument per index, since ReadValues takes its variables as
// separate arguments and 181 of them cannot sensibly be written out.
template <std::size_t... I>
void ReadMany(enXml& element, const PluginChar* const* names, const PluginChar* types,
              int32_t* values, std::index_sequence<I...>) {
  ReadValues(nullptr, nullptr, nullptr, &element, names, types, &values[I]...);
}

// With the leading blank, DWORD k (from 0) starts at 1 + 6k. DWORD 169 fills 1015 to 1019 and is
// read into values[170]; DWORD 170 starts at 1021, and the walk ends after index 1022.
TEST_F(ValueStore, OnlyTheFirst1023CharactersOfTheTypesAreWalked) {
  // An empty first token, then "DWORD" tokens every 6 characters: the 171st starts at 1021 and
  // is cut to "DW", so it and all after it are never seen.
  constexpr std::size_t kCount = 180;
  std::vector<WideString> nameTexts;
  std::vector<const PluginChar*> names;
  enXml element;
  WideString types;
  for (std::size_t i = 0; i < kCount; ++i) {
    nameTexts.push_back(W(("v" + std::to_string(i)).c_str()));
    types += W(i == 0 ? "DWORD" : " DWORD");
  }
  // A loop of its own, after nameTexts has stopped growing: a reallocation moves the strings, and
  // the c_str() of a short string may point into the string object itself, so pointers taken
  // earlier could dangle.
  for (std::size_t i = 0; i < kCount; ++i) {
    names.push_back(nameTexts[i].c_str());
    element.SetValueInt(names[i], 1);
  }
  types.insert(0, W(" "));
  std::vector<int32_t> values(kCount + 1, 0);
  // The empty first token uses up a name too, so a dummy goes in front to keep DWORD k paired with
  // "v" + k.
  std::vector<const PluginChar*> shifted = {T("unused")};
  shifted.insert(shifted.end(), names.begin(), names.end());
  ReadMany(element, shifted.data(), types.c_str(), values.data(),
           std::make_index_sequence<kCount + 1>());
  // values[0] took the empty first token; values[k] took token k, DWORD k - 1.
  for (std::size_t i = 1; i <= 170; ++i) EXPECT_EQ(values[i], 1) << i;
  for (std::size_t i = 171; i <= kCount; ++i) EXPECT_EQ(values[i], 0) << i;
  EXPECT_EQ(values[0], 0);
}

// Integers are stored with the type "none" and not as DWORD, so a reader that insisted on the
// DWORD type would reject these values. The last one, -1, covers a pattern with all bits set.
TEST_F(ValueStore, RegistryHoldsFourByteNoneValues) {
  int32_t written[4] = {32767, 16383, 1000, -1};
  ASSERT_EQ(WriteValues(nullptr, scratch.Key(), scratch.Root(), nullptr, kNames, kFourDwords,
                        &written[0], &written[1], &written[2], &written[3]),
            1);
  for (int i = 0; i < 4; ++i) {
    // Preset to a type the test does not expect, so a query that left it unset would fail the
    // check below.
    uint32_t type = 99;
    uint32_t size = 0;
    EXPECT_EQ(QueryType(kNames[i], type, size), 0);
    EXPECT_EQ(type, platform::kRegistryTypeNone);
    EXPECT_EQ(size, 4u);
  }
  int32_t read[4] = {0, 0, 0, 0};
  EXPECT_EQ(ReadValues(nullptr, scratch.Key(), scratch.Root(), nullptr, kNames, kFourDwords,
                       &read[0], &read[1], &read[2], &read[3]),
            0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(read[i], written[i]);
}

// Reading goes by size and not by type: a DWORD and a short binary value are both taken. A value
// that is too long or missing does not change the returned status, which stays 0.
TEST_F(ValueStore, RegistryReadsAnyValueThatFitsFourBytes) {
  HKEY key = nullptr;
  ASSERT_EQ(platform::CreateRegistryKey(scratch.Root(), scratch.Key(), &key), 0);
  const uint32_t dword = 48000;
  const uint16_t shortValue = 0x1234;
  const uint64_t longValue = 0x1122334455667788u;
  platform::SetRegistryValue(key, kNames[0], platform::kRegistryTypeDword, &dword, 4);
  platform::SetRegistryValue(key, kNames[1], 3, &shortValue, 2);  // REG_BINARY
  platform::SetRegistryValue(key, kNames[2], 3, &longValue, 8);
  platform::CloseRegistryKey(key);

  // All bits set, so that a partial write shows: the two bytes 34 12 replace the low half of
  // 0xFFFFFFFF and leave 0xFFFF in the high half.
  int32_t values[4] = {-1, -1, -1, -1};
  EXPECT_EQ(ReadValues(nullptr, scratch.Key(), scratch.Root(), nullptr, kNames,
                       T("INT UINT DWORD DWORD"), &values[0], &values[1], &values[2], &values[3]),
            0);
  EXPECT_EQ(values[0], 48000);
  EXPECT_EQ(static_cast<uint32_t>(values[1]), 0xFFFF1234u);  // two bytes land in the low half
  EXPECT_EQ(values[2], -1);                                  // too long: left alone
  EXPECT_EQ(values[3], -1);                                  // missing
}

// Only the missing key itself is an error. A missing value under an existing key still gives 0, as
// the test above shows.
TEST_F(ValueStore, RegistryKeyThatDoesNotExistIsReportedAndTouchesNothing) {
  int32_t values[4] = {1, 2, 3, 4};
  EXPECT_EQ(ReadValues(nullptr, scratch.Key(), scratch.Root(), nullptr, kNames, kFourDwords,
                       &values[0], &values[1], &values[2], &values[3]),
            platform::kRegistryNotFound);
  EXPECT_EQ(values[0], 1);
  EXPECT_EQ(values[3], 4);
}

// Key creation refuses a path that begins with a backslash. WriteValues turns that into 0, which
// for it means failure.
TEST_F(ValueStore, RegistryKeyThatCannotBeCreatedFailsTheWrite) {
  const WideString badPath = W("\\leading\\backslash");
  int32_t value = 1;
  EXPECT_EQ(
      WriteValues(nullptr, badPath.c_str(), scratch.Root(), nullptr, kNames, T("DWORD"), &value),
      0);
}

// FLOAT and STRING are passed over without an error, so the write still returns 1 though two of
// its three values were not stored. They use up their names all the same: the INT lands under the
// third name, CutOffFreq.
TEST_F(ValueStore, RegistryStoresOnlyTheIntegerKeywords) {
  float single = 1.5f;
  WideString text = W("x");
  int32_t integer = 3;
  ASSERT_EQ(WriteValues(nullptr, scratch.Key(), scratch.Root(), nullptr, kNames,
                        T("FLOAT STRING INT"), &single, &text, &integer),
            1);
  uint32_t type = 0;
  uint32_t size = 0;
  EXPECT_EQ(QueryType(kNames[0], type, size), platform::kRegistryNotFound);
  EXPECT_EQ(QueryType(kNames[1], type, size), platform::kRegistryNotFound);
  EXPECT_EQ(QueryType(kNames[2], type, size), 0);
}

// Signed text loses nothing for unsigned readers: "-1" read through UINT gives all bits set again,
// 4294967295.
TEST_F(ValueStore, IniIntegersAreSignedDecimalAndMissingKeysKeepTheirValue) {
  int32_t written[2] = {-1, 32767};  // -1 is the all-ones DWORD 4294967295
  ASSERT_EQ(WriteValues(ini.c_str(), Section(), nullptr, nullptr, kNames, T("DWORD INT"),
                        &written[0], &written[1]),
            1);
  const std::string text = scratch.Read("presets.ini");
  EXPECT_NE(text.find("DryOut=-1"), std::string::npos) << text;
  EXPECT_NE(text.find("Volume2=32767"), std::string::npos) << text;

  // CutOffFreq was never written, so the third variable must keep its 77.
  int32_t read[3] = {0, 0, 77};
  ReadValues(ini.c_str(), Section(), nullptr, nullptr, kNames, T("UINT DWORD DWORD"), &read[0],
             &read[1], &read[2]);
  EXPECT_EQ(static_cast<uint32_t>(read[0]), 4294967295u);
  EXPECT_EQ(read[1], 32767);
  EXPECT_EQ(read[2], 77);
}

// Text of six significant digits does not round-trip every float: 1234567 is stored as 1.23457e+06
// and comes back as 1234570.
TEST_F(ValueStore, IniFloatsAreSixDigitTextAndMissingOnesAreRounded) {
  float single = 1234567.0f;
  double number = 0.1;
  ASSERT_EQ(WriteValues(ini.c_str(), Section(), nullptr, nullptr, kNames, T("FLOAT DOUBLE"),
                        &single, &number),
            1);
  const std::string text = scratch.Read("presets.ini");
  EXPECT_NE(text.find("DryOut=1.23457e+06"), std::string::npos) << text;
  EXPECT_NE(text.find("Volume2=0.1"), std::string::npos) << text;

  float readSingle = 0;
  double readNumber = 0;
  // Missing keys, but unlike integers these do not keep their exact value: the old value passes
  // through the same six-digit text as the default, so 0.123456789 turns into 0.123457.
  float missingSingle = 0.123456789f;
  double missingNumber = 0.123456789;
  ReadValues(ini.c_str(), Section(), nullptr, nullptr, kNames, T("float double FLOAT DOUBLE"),
             &readSingle, &readNumber, &missingSingle, &missingNumber);
  EXPECT_EQ(readSingle, 1234570.0f);
  EXPECT_EQ(readNumber, 0.1);
  EXPECT_EQ(missingSingle, static_cast<float>(0.123457));
  EXPECT_EQ(missingNumber, 0.123457);
}

// The file is written by hand to hold text that WriteValues would not produce. Blanks before the
// number and letters after it are ignored, and an exponent is understood.
TEST_F(ValueStore, IniNumberTextIsParsedFromItsLeadingNumber) {
  scratch.Write("presets.ini",
                "[Preset]\nDryOut=  2.5dB\nVolume2=abc\nCutOffFreq=-1e3\nBandWidth=" +
                    std::string(120, '0') + "1\n");
  // The 9s tell "parsed as zero" from "left alone": "abc" is present but holds no number, so it
  // gives 0.0 and not the old value.
  double values[4] = {9, 9, 9, 9};
  ReadValues(ini.c_str(), Section(), nullptr, nullptr, kNames, T("DOUBLE DOUBLE DOUBLE DOUBLE"),
             &values[0], &values[1], &values[2], &values[3]);
  EXPECT_EQ(values[0], 2.5);
  EXPECT_EQ(values[1], 0.0);
  EXPECT_EQ(values[2], -1000.0);
  EXPECT_EQ(values[3], 0.0);  // only the first 99 characters count: all zeros
}

// The limit applies to the value read back: of 1500 characters the first 1023 return. An equals
// sign inside a value survives, since only the first one on the line separates key from value.
TEST_F(ValueStore, IniStringsReadUpTo1023CharactersAndMissingOnesEmpty) {
  WideString longText(1500, 'x');
  longText.replace(0, 3, W("abc"));
  WideString shortText = W("has = sign");
  ASSERT_EQ(WriteValues(ini.c_str(), Section(), nullptr, nullptr, kNames, T("STRING STRING"),
                        &longText, &shortText),
            1);
  // The third string starts non-empty to show that a missing key clears it, where a missing
  // integer would keep its old value.
  WideString read[3] = {W("a"), W("b"), W("was here")};
  ReadValues(ini.c_str(), Section(), nullptr, nullptr, kNames, T("STRING STRING STRING"), &read[0],
             &read[1], &read[2]);
  EXPECT_EQ(read[0], longText.substr(0, 1023));
  EXPECT_EQ(read[1], shortText);
  EXPECT_EQ(read[2], W(""));
}

// A block takes two keys, a count and hex data that ends in a checksum byte, the low byte of the
// sum. Here 00 + 7F + 80 + FF + 10 = 20E, so the text ends in 0E.
TEST_F(ValueStore, IniByteBlocksRoundTripAndAMissingCountGivesAnEmptyArray) {
  uint8_t bytes[] = {0x00, 0x7F, 0x80, 0xFF, 0x10};
  LssValue written{5, bytes};
  ASSERT_EQ(WriteValues(ini.c_str(), Section(), nullptr, nullptr, kNames, T("LSS"), &written), 1);
  const std::string text = scratch.Read("presets.ini");
  EXPECT_NE(text.find("SIZE_LSS_DryOut=5"), std::string::npos) << text;
  EXPECT_NE(text.find("DATA_LSS_DryOut=007F80FF100E"), std::string::npos) << text;

  // ReadValues replaces the pointer with an array that the caller must release with delete[]. That
  // holds for the missing block as well, whose array is empty but not null.
  LssValue read{-1, nullptr};
  LssValue missing{-1, nullptr};
  ReadValues(ini.c_str(), Section(), nullptr, nullptr, kNames, T("LSS LSS"), &read, &missing);
  ASSERT_EQ(read.size, 5);
  EXPECT_EQ(std::memcmp(read.data, bytes, 5), 0);
  EXPECT_EQ(missing.size, 0);
  EXPECT_NE(missing.data, nullptr);
  delete[] read.data;
  delete[] missing.data;
}

// The bytes 01 and 02 add up to 03, not FF. The count has a key of its own and stays valid, so the
// caller gets two bytes, both zero, and no error status.
TEST_F(ValueStore, IniByteBlockWithABadChecksumReadsAsZeros) {
  scratch.Write("presets.ini", "[Preset]\nSIZE_LSS_DryOut=2\nDATA_LSS_DryOut=0102FF\n");
  LssValue read{0, nullptr};
  ReadValues(ini.c_str(), Section(), nullptr, nullptr, kNames, T("LSS"), &read);
  ASSERT_EQ(read.size, 2);
  EXPECT_EQ(read.data[0], 0);
  EXPECT_EQ(read.data[1], 0);
  delete[] read.data;
}

// A missing file counts as a file without the key: the status is 0, unlike the registry, where a
// missing key is reported.
TEST_F(ValueStore, IniReadOfAFileThatDoesNotExistKeepsEverything) {
  const WideString missing = scratch.File("no-such.ini");
  int32_t value = 12;
  EXPECT_EQ(ReadValues(missing.c_str(), Section(), nullptr, nullptr, kNames, T("DWORD"), &value),
            0);
  EXPECT_EQ(value, 12);
}

// Names are matched without regard to case, and a matched child keeps its own spelling. The second
// round must overwrite the children of the first.
TEST_F(ValueStore, XmlWritesOneChildPerNameAndUpdatesItInPlace) {
  enXml element;
  // Differs from "DryOut" only in case. If it were not matched, the count below would be 5.
  element.CreateChild(T("dryout"));
  int32_t first[4] = {1, 2, 3, 4};
  int32_t second[4] = {5, 6, 7, 8};
  for (int32_t* values : {first, second}) {
    EXPECT_EQ(WriteValues(nullptr, nullptr, nullptr, &element, kNames, kFourDwords, &values[0],
                          &values[1], &values[2], &values[3]),
              1);
  }
  int children = 0;
  for (enXml* c = element.FirstChildElement(); c != nullptr; c = c->NextSiblingElement()) {
    ++children;
  }
  EXPECT_EQ(children, 4);
  EXPECT_EQ(element.FirstChildElement()->name, W("dryout"));
  int32_t read[4] = {0, 0, 0, 0};
  ReadValues(nullptr, nullptr, nullptr, &element, kNames, kFourDwords, &read[0], &read[1], &read[2],
             &read[3]);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(read[i], second[i]);
}

// An element takes all the value kinds, where the registry stores integers only. The doubles and
// floats here are short enough for their text to give back the exact value.
TEST_F(ValueStore, XmlHoldsEveryKeyword) {
  enXml element;
  int32_t integer = -5;
  float single = 0.25f;
  double number = 1e-5;
  WideString text = W("text");
  uint8_t bytes[] = {0xDE, 0xAD};
  LssValue block{2, bytes};
  const PluginChar types[] = T("INT FLOAT DOUBLE STRING LSS");
  ASSERT_EQ(WriteValues(nullptr, nullptr, nullptr, &element, kNames, types, &integer, &single,
                        &number, &text, &block),
            1);
  EXPECT_EQ(element.FindChild(T("CutOffFreq"))->attributes[0].second, W("1e-05"));
  // Plain hex without the checksum byte that the INI form appends; for DE and AD that would have
  // been 8B.
  EXPECT_EQ(element.FindChild(T("DATA_LSS_Fifth"))->attributes[0].second, W("DEAD"));
  EXPECT_EQ(element.FindChild(T("SIZE_LSS_Fifth"))->attributes[0].second, W("2"));

  int32_t readInteger = 0;
  float readSingle = 0;
  double readNumber = 0;
  WideString readText;
  LssValue readBlock{0, nullptr};
  ReadValues(nullptr, nullptr, nullptr, &element, kNames, types, &readInteger, &readSingle,
             &readNumber, &readText, &readBlock);
  EXPECT_EQ(readInteger, -5);
  EXPECT_EQ(readSingle, 0.25f);
  EXPECT_EQ(readNumber, 1e-5);
  EXPECT_EQ(readText, W("text"));
  ASSERT_EQ(readBlock.size, 2);
  EXPECT_EQ(readBlock.data[0], 0xDE);
  EXPECT_EQ(readBlock.data[1], 0xAD);
  delete[] readBlock.data;
}

// The count decides, not the data: with no count child the block is reset to size 0 and a null
// pointer, although two bytes are stored.
TEST_F(ValueStore, XmlByteBlockWithoutItsCountReadsAsNothing) {
  enXml element;
  element.SetValueBytes(T("DATA_LSS_DryOut"), reinterpret_cast<const uint8_t*>("ab"), 2);
  // A variable on the stack, so the read must overwrite the pointer without freeing what it
  // pointed to.
  uint8_t old = 1;
  LssValue read{7, &old};
  ReadValues(nullptr, nullptr, nullptr, &element, kNames, T("LSS"), &read);
  EXPECT_EQ(read.size, 0);
  EXPECT_EQ(read.data, nullptr);

  // A count that is present but negative is taken as 0 and, unlike a missing one, yields an empty
  // array that still has to be deleted.
  element.SetValueInt(T("SIZE_LSS_DryOut"), -3);  // a negative count: no bytes
  ReadValues(nullptr, nullptr, nullptr, &element, kNames, T("LSS"), &read);
  EXPECT_EQ(read.size, 0);
  EXPECT_NE(read.data, nullptr);
  delete[] read.data;
}

}  // namespace
