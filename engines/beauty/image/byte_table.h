// A map from one 8-bit level to another.
#pragma once

#include <array>

#include "engines/common/plane.h"

namespace vxcam::beauty {

using ByteTable = std::array<uint8_t, 256>;

inline void ApplyTable(const ByteTable& table, Plane plane) {
  for (int y = 0; y < plane.height; ++y) {
    for (uint8_t& level : std::span(plane.Row(y), plane.width)) level = table[level];
  }
}

}  // namespace vxcam::beauty
