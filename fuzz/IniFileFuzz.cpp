// The INI-file layer on arbitrary file content, section, key and value. Fields: section, key,
// value, a second section and key to watch, then the file's content.
//
// Checked: a refused edit changes nothing; after an edit the key reads back as written, the
// watched key (when it is another) reads as before, the file holds exactly the edited text, and
// the readers of integers, texts and byte blocks take any content.
#include <cstdint>
#include <string>

#include "IniText.h"
#include "RegistryHive.h"
#include "fuzz/FuzzInput.h"
#include "platform/Utf.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/ProfileFile.h"

using fuzz::Check;

namespace {

// Blanks around either name are dropped before the comparison, so " a " and "a" count as one name.
bool SameName(std::u16string_view a, std::u16string_view b) {
  return platform::HiveNamesMatch(std::u16string(platform::TrimBlanks(a)),
                                  std::u16string(platform::TrimBlanks(b)));
}

// Works in memory only. The edited text is parsed again into a second object, so the lookups after
// the edit depend on what the text holds and not on state left in the object that made it.
void ExerciseText(const std::u16string& section, const std::u16string& key,
                  const std::u16string& value, const std::u16string& otherSection,
                  const std::u16string& otherKey, const std::string& content) {
  platform::CIniText text(content);
  std::u16string otherBefore;
  // Has to run before the edit: presence and value together are the baseline for the watched key.
  const bool otherFound = text.Find(otherSection, otherKey, otherBefore);
  if (!text.Set(section, key, value)) {
    Check(text.Text() == content, "a refused edit changed the text");
    return;
  }
  const platform::CIniText reread(text.Text());
  std::u16string after;
  Check(reread.Find(section, key, after), "the key just set is missing");
  // The text is held as UTF-8 without the value's outer blanks, so the expectation takes the same
  // route: " 5 " is expected back as "5".
  const std::u16string expected = platform::FromUtf8(platform::ToUtf8(platform::TrimBlanks(value)));
  Check(after == expected, "the key just set reads back another value");
  // Both names must match to skip the rest; the same key name in another section is still watched.
  if (SameName(section, otherSection) && SameName(key, otherKey)) return;
  std::u16string otherAfter;
  const bool otherStill = reread.Find(otherSection, otherKey, otherAfter);
  Check(otherStill == otherFound, "another key appeared or went missing");
  Check(!otherFound || otherAfter == otherBefore, "another key's value changed");
}

// Makes the same edit twice, through the file functions and on a CIniText that serves as the
// model, then compares the file with the model byte for byte.
void ExerciseFile(const std::u16string& section, const std::u16string& key,
                  const std::u16string& value, const std::string& content) {
  static const std::string path = fuzz::ScratchFile("presets.ini");
  static const std::u16string fileName = platform::FromUtf8(path);
  // The path is shared by every run of the process, so the content must be replaced before
  // anything reads it.
  fuzz::WriteFile(path, content);

  // The results of these reads are dropped; they only have to return, whatever the content.
  platform::ReadProfileInt(section.c_str(), key.c_str(), 7, fileName.c_str());
  char16_t buffer[64];
  platform::ReadProfileText(section.c_str(), key.c_str(), u"default ", buffer, 64,
                            fileName.c_str());
  uint8_t bytes[16];
  // No bytes, one byte and the whole buffer.
  for (uint32_t size : {0u, 1u, 16u}) {
    platform::ReadProfileBytes(section.c_str(), key.c_str(), bytes, size, fileName.c_str());
  }

  platform::CIniText expected(content);
  const bool edited = expected.Set(section, key, value);
  const bool written =
      platform::WriteProfileText(section.c_str(), key.c_str(), value.c_str(), fileName.c_str());
  Check(written == edited, "the file layer and the text disagree on an edit");
  std::string stored;
  Check(platform::ReadWholeFile(path, stored) == platform::FileReadResult::kRead,
        "the file went missing");
  Check(stored == (edited ? expected.Text() : content), "the file does not hold the edited text");

  // Byte blocks read back as written.
  const std::string blockText = platform::ToUtf8(value).substr(0, sizeof bytes);
  // Comes after the file was compared, since it writes to the same key. The block is cut at 16
  // bytes, possibly inside a character: six three-byte characters make 18 bytes, and the cut keeps
  // one byte of the sixth.
  if (platform::WriteProfileBytes(section.c_str(), key.c_str(), blockText.data(),
                                  static_cast<uint32_t>(blockText.size()), fileName.c_str())) {
    uint8_t readBack[sizeof bytes] = {};
    Check(platform::ReadProfileBytes(section.c_str(), key.c_str(), readBack,
                                     static_cast<uint32_t>(blockText.size()), fileName.c_str()),
          "a byte block just written cannot be read");
    Check(blockText.compare(0, blockText.size(), reinterpret_cast<const char*>(readBack),
                            blockText.size()) == 0,
          "a byte block reads back other bytes");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::CFuzzInput input(data, size);
  const std::u16string section = fuzz::Wide(input.Field());
  const std::u16string key = fuzz::Wide(input.Field());
  const std::u16string value = fuzz::Wide(input.Field());
  const std::u16string otherSection = fuzz::Wide(input.Field());
  const std::u16string otherKey = fuzz::Wide(input.Field());
  // Must follow the Field calls, as it takes all that is left. The content stays raw bytes, so
  // malformed UTF-8 reaches the parser too.
  const std::string content = input.Rest();
  ExerciseText(section, key, value, otherSection, otherKey, content);
  ExerciseFile(section, key, value, content);
  return 0;
}
