/*
 * Builds ten tone curves, from the identity at level 0 to the strongest contrast at level 9. The
 * odd levels come from listed points that hold 0, 128 and 255 in place while darker tones are
 * pushed down and lighter ones up. The even levels above 0 are mixed from their two neighbours.
 */
#include "engines/hdr/level_curves.h"

#include <numeric>

#include "engines/common/monotone_curve.h"

namespace vxcam::hdr {
namespace {

// clang-format off
constexpr CurvePoint kLevel1[] = {{0, 0}, {96, 96}, {112, 110}, {120, 112}, {127, 125}, {128, 128},
    {129, 131}, {136, 144}, {144, 146}, {160, 160}, {192, 192}, {255, 255}};
constexpr CurvePoint kLevel3[] = {{0, 0}, {64, 63}, {96, 81}, {112, 96}, {120, 110}, {127, 126},
    {128, 128}, {129, 130}, {136, 146}, {144, 160}, {160, 175}, {192, 193}, {255, 255}};
constexpr CurvePoint kLevel5[] = {{0, 0}, {64, 58}, {96, 72}, {112, 92}, {120, 109}, {127, 126},
    {128, 128}, {129, 130}, {136, 147}, {144, 164}, {160, 184}, {192, 198}, {255, 255}};
constexpr CurvePoint kLevel7[] = {{0, 0}, {64, 49}, {96, 59}, {112, 84}, {120, 105}, {127, 125},
    {128, 128}, {129, 131}, {136, 151}, {144, 172}, {160, 197}, {192, 207}, {255, 255}};
// This one is not monotone: 64 maps to 15, below the 20 of 48, and 208 to 236, below the 241 of
// 192.
constexpr CurvePoint kLevel9[] = {{0, 0}, {48, 20}, {64, 15}, {96, 28}, {112, 68}, {120, 97},
    {127, 124}, {128, 128}, {129, 132}, {136, 159}, {144, 188}, {160, 228}, {192, 241}, {208, 236},
    {255, 255}};
// clang-format on

constexpr Curve Between(const Curve& weaker, const Curve& stronger, int quarters) {
  // Adding 2 rounds to the nearest: for level 2 at 96, the neighbours' 96 and 81 give (192 + 162 +
  // 2) / 4 = 89.
  Curve curve = {};
  for (int i = 0; i < 256; ++i)
    curve[i] = (weaker[i] * (4 - quarters) + stronger[i] * quarters + 2) / 4;
  return curve;
}

}  // namespace

constexpr std::array<Curve, 10> HdrLevelCurves = [] {
  const std::span<const CurvePoint> odd_levels[] = {kLevel1, kLevel3, kLevel5, kLevel7, kLevel9};
  std::array<Curve, 10> curves = {};
  std::iota(curves[0].begin(), curves[0].end(), 0);
  for (int i = 0; i < 5; ++i) curves[2 * i + 1] = CurveTable<uint8_t>(odd_levels[i]);
  // Must follow the odd levels, which it reads.
  for (int level : {2, 4, 6}) curves[level] = Between(curves[level - 1], curves[level + 1], 2);
  // Close enough to level 9 to share its fold, which keeps strong colours from clipping.
  curves[8] = Between(curves[7], curves[9], 3);
  return curves;
}();

}  // namespace vxcam::hdr
