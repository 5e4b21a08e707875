// Tone curves given by how far they stray from the identity.
#pragma once

#include <initializer_list>

#include "engines/beauty/image/level_tables.h"
#include "engines/common/monotone_curve.h"

namespace vxcam::beauty {

// Each point is {level, what the curve adds to it}. Between two it adds no more than at either.
constexpr ByteTable BentCurve(std::initializer_list<CurvePoint> offsets) {
  const auto added = CurveTable<int>({offsets.begin(), offsets.size()});
  return MakeTable([&](int level) { return ClampToByte(level + added[level]); });
}

}  // namespace vxcam::beauty
