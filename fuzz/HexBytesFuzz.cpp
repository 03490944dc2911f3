// The hexadecimal byte decoder of the XML element on arbitrary text and capacity. Fields: the
// capacity (decimal), then the attribute's text.
//
// Checked: the count is the smaller of half the text's length and the capacity, byte i comes
// from characters 2i and 2i+1 by the decoding rule, nothing past the count is written, and
// bytes written by the setter decode to themselves.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "settings/XmlTree.h"

using fuzz::Check;

namespace {

constexpr std::size_t kLargestCapacity = 4096;
constexpr uint8_t kUntouched = 0x5A;

// A digit gives its value; any other character c gives (c - 55) modulo 16.
uint8_t Half(char16_t c) {
  if (c >= u'0' && c <= u'9') return static_cast<uint8_t>(c - u'0');
  return static_cast<uint8_t>((c - 55u) & 15u);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::CFuzzInput input(data, size);
  const std::string capacityField = input.Field();
  std::size_t capacity = 0;
  for (const char c : capacityField.substr(0, 6)) {
    if (c >= '0' && c <= '9') capacity = capacity * 10 + static_cast<std::size_t>(c - '0');
  }
  capacity = std::min(capacity, kLargestCapacity);
  const std::u16string text = fuzz::Wide(input.Rest());

  enXml element;
  element.SetAttribute(BANDREJECT_TEXT("Bytes"), text);
  std::vector<uint8_t> buffer(capacity + 1, kUntouched);
  const std::size_t count =
      element.GetAttributeBytes(BANDREJECT_TEXT("bytes"), buffer.data(), capacity);
  Check(count == std::min(text.size() / 2, capacity), "the count is not min(length / 2, capacity)");
  for (std::size_t i = 0; i < count; ++i) {
    Check(buffer[i] == static_cast<uint8_t>(Half(text[2 * i]) * 16 + Half(text[2 * i + 1])),
          "a byte decodes otherwise");
  }
  for (std::size_t i = count; i < buffer.size(); ++i) {
    Check(buffer[i] == kUntouched, "a byte past the count was written");
  }

  // The decoded bytes, written back as text, decode to themselves.
  element.SetAttributeBytes(BANDREJECT_TEXT("Copy"), buffer.data(), count);
  std::vector<uint8_t> copy(count + 1, kUntouched);
  Check(element.GetAttributeBytes(BANDREJECT_TEXT("Copy"), copy.data(), count + 1) == count,
        "the setter's text has another length");
  Check(std::equal(buffer.begin(), buffer.begin() + static_cast<long>(count), copy.begin()),
        "written bytes decode otherwise");
  return 0;
}
