// The fixed character arrays of the public records, which a host may fill to the last byte.
#pragma once

#include <algorithm>
#include <cstring>
#include <string_view>

namespace vxcam {

// Not terminated: log it with "%.*s".
template <size_t kSize>
std::string_view TextOf(const char (&field)[kSize]) {
  return {field, strnlen(field, kSize)};
}

// Pads with zeros, and cuts the text where the terminator would not fit.
template <size_t kSize>
void SetText(char (&field)[kSize], std::string_view text) {
  std::fill(field + text.copy(field, kSize - 1), field + kSize, '\0');
}

}  // namespace vxcam
