// The face kits' integer trigonometry. Angles count 1/128 degree.
#pragma once

#include <cstdint>

namespace vxcam::face {

inline constexpr int kAngleUnitsPerDegree = 128;
inline constexpr int kQuarterTurn = 90 * kAngleUnitsPerDegree;
inline constexpr int kHalfTurn = 2 * kQuarterTurn;
inline constexpr int kFullTurn = 4 * kQuarterTurn;

// Q16, for any angle: interpolated in a table of quarter degrees that is rounded down.
int32_t FaCos(int32_t angle);
inline int32_t FaSin(int32_t angle) { return FaCos(angle % kFullTurn + 3 * kQuarterTurn); }

// The direction of (x, y), 0 ... kFullTurn - 1, to about a tenth of a degree: the x axis itself
// gives 5. The null vector gives 0.
int32_t FfdAtan2(int32_t y, int32_t x);

}  // namespace vxcam::face
