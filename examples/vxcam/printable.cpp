#include "examples/vxcam/printable.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace vxcam::example {
namespace {

// Characters past ASCII that are printed escaped: U+0080 ... U+009F, controls that some terminals
// act on, and those that change how the text around them is shown, the bidirectional controls,
// which can show "a\u202Egpj.exe" as "aexe.jpg", and the line and paragraph separators.
constexpr struct {
  char32_t first, last;
} kEscapedRanges[] = {
    {0x80, 0x9f}, {0x61c, 0x61c}, {0x200e, 0x200f}, {0x2028, 0x202e}, {0x2066, 0x2069}};

// The bytes of the printable character that `text` starts with, or 0 where it starts with a control
// character, a backslash or what is not UTF-8.
size_t PrintableLength(std::string_view text) {
  const auto byte = [&](size_t i) { return uint8_t(text[i]); };
  if (byte(0) < 0x80) return byte(0) >= 0x20 && byte(0) != 0x7f && byte(0) != '\\' ? 1 : 0;
  // The well-formed sequences, by their first byte: the range of the second rules out overlong
  // forms, surrogates and code points past U+10FFFF.
  constexpr struct {
    uint8_t first_low, first_high;
    size_t length;
    uint8_t second_low, second_high;
  } kForms[] = {{0xc2, 0xdf, 2, 0x80, 0xbf}, {0xe0, 0xe0, 3, 0xa0, 0xbf},
                {0xe1, 0xec, 3, 0x80, 0xbf}, {0xed, 0xed, 3, 0x80, 0x9f},
                {0xee, 0xef, 3, 0x80, 0xbf}, {0xf0, 0xf0, 4, 0x90, 0xbf},
                {0xf1, 0xf3, 4, 0x80, 0xbf}, {0xf4, 0xf4, 4, 0x80, 0x8f}};
  for (const auto& form : kForms) {
    if (byte(0) < form.first_low || byte(0) > form.first_high) continue;
    if (text.size() < form.length || byte(1) < form.second_low || byte(1) > form.second_high)
      return 0;
    for (size_t i = 2; i < form.length; ++i) {
      if (byte(i) < 0x80 || byte(i) > 0xbf) return 0;
    }
    char32_t code = byte(0) & (0x7f >> form.length);
    for (size_t i = 1; i < form.length; ++i) code = code << 6 | (byte(i) & 0x3f);
    const bool escaped = std::ranges::any_of(kEscapedRanges, [code](const auto& range) {
      return code >= range.first && code <= range.last;
    });
    return escaped ? 0 : form.length;
  }
  return 0;
}

}  // namespace

std::string Printable(std::string_view name) {
  std::string printed;
  while (!name.empty()) {
    size_t length = PrintableLength(name);
    if (length > 0) {
      printed += name.substr(0, length);
    } else {
      length = 1;
      const uint8_t byte = name[0];
      if (byte == '\n') {
        printed += "\\n";
      } else if (byte == '\t') {
        printed += "\\t";
      } else if (byte == '\\') {
        printed += "\\\\";
      } else {
        char escaped[5];
        std::snprintf(escaped, sizeof(escaped), "\\x%02X", byte);
        printed += escaped;
      }
    }
    name.remove_prefix(length);
  }
  return printed;
}

}  // namespace vxcam::example
