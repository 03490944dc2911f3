// INI files ("private profiles") as the value store uses them: one value per key in a section.
//
// Windows: the system's private-profile functions. Linux: our own reader and writer of UTF-8
// files with the same rules: section and key names compared without their surrounding blanks
// (inside the brackets too) and without regard to the case of A-Z; the first section and the
// first key that match win; blanks around values ignored; a value in matching quotes read
// without them; a key without "=", and a section without a name, read as missing. Writing
// updates the key's line in place (or adds the key at the end of its section, or the section
// at the end of the file), keeps every other line as it was, and replaces the file atomically
// under a lock shared with other processes. A file beyond 16 MiB is neither read (its keys read
// as missing) nor rewritten (writes fail).
// Safe on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "bandreject/records.h"

namespace platform {

// The key's integer: optional sign, decimal digits (or 0x hexadecimal, 0b binary), up to the
// first other character, from at most the first 29 characters; defaultValue when the key is
// missing or empty. 2^31 to 2^32 - 1 read as a DWORD's bits (4294967295 as -1). Beyond 32 bits,
// Linux saturates at INT32_MIN or INT32_MAX; Windows wraps.
int32_t ReadProfileInt(const PluginChar* section, const PluginChar* key, int32_t defaultValue,
                       const PluginChar* fileName);

// Copies the key's text, or defaultText (trailing blanks dropped) when it is missing, into
// buffer of capacity characters, truncated to capacity - 1 and always terminated when capacity
// is not 0. Returns the number of characters copied, the terminator excluded.
uint32_t ReadProfileText(const PluginChar* section, const PluginChar* key,
                         const PluginChar* defaultText, PluginChar* buffer, uint32_t capacity,
                         const PluginChar* fileName);

// Decodes the key's struct text (two hexadecimal digits per byte, then a checksum byte: the sum
// of the bytes modulo 256; anything after it is ignored) into size bytes. False, with data
// untouched, when the key is missing, is too short or has a bad digit, or the checksum does not
// match.
bool ReadProfileBytes(const PluginChar* section, const PluginChar* key, void* data, uint32_t size,
                      const PluginChar* fileName);

// One section of an INI file, for reading several of its keys, each as the function of the same
// name above reads it. Linux: the file is read once, when the object is made; since every write
// puts a whole new file in place, all the keys come from one version of the file, never some
// from before another process's write and some from after it. Windows: each read is the
// system's own call, so keys read while another process writes may come from both sides.
class CProfileSection {
 public:
  // section and fileName must outlive the object.
  CProfileSection(const PluginChar* section, const PluginChar* fileName);
  ~CProfileSection();
  CProfileSection(const CProfileSection&) = delete;
  CProfileSection& operator=(const CProfileSection&) = delete;

  int32_t ReadInt(const PluginChar* key, int32_t defaultValue) const;
  uint32_t ReadText(const PluginChar* key, const PluginChar* defaultText, PluginChar* buffer,
                    uint32_t capacity) const;
  bool ReadBytes(const PluginChar* key, void* data, uint32_t size) const;

 private:
  struct CContents;
  std::unique_ptr<const CContents> contents_;
};

// Whether the file holds a section named section, found as the readers above find it (an empty
// section counts; a section without a name is never found). For hosts that tell a mistyped
// section from one that is not written yet.
bool ProfileSectionExists(const PluginChar* section, const PluginChar* fileName);

// Sets the key's text. False when the file cannot be written.
bool WriteProfileText(const PluginChar* section, const PluginChar* key, const PluginChar* value,
                      const PluginChar* fileName);

// Sets the key's text to the struct form of size bytes of data.
bool WriteProfileBytes(const PluginChar* section, const PluginChar* key, const void* data,
                       uint32_t size, const PluginChar* fileName);

// One key for WriteProfileValues: its text, or, when text is null, the struct form of size
// bytes of data.
struct ProfileValue {
  const PluginChar* key;
  const PluginChar* text;
  const void* data;
  uint32_t size;
};

// Sets several keys of one section. Linux: one atomic rewrite of the file, so all of them land
// or none does (false, nothing written, when one of them cannot be). Windows: the system's
// writes, one key after the other; a failed one does not stop the others. True when every key
// was stored.
bool WriteProfileValues(const PluginChar* section, const ProfileValue* values, std::size_t count,
                        const PluginChar* fileName);

}  // namespace platform
