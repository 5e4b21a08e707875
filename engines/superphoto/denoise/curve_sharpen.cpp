/*
 * Sharpens a picture by pushing each pixel away from eight of its neighbours, by an amount that
 * depends on how far each one differs. vdBilSharpen copies the picture, then folds reach and
 * strength into one table of signed gains, so the row bands look everything up and do no curve
 * arithmetic. The bands read only the source, so none sees pixels that another has already
 * sharpened.
 */
#include "engines/superphoto/denoise/curve_sharpen.h"

#include "engines/common/monotone_curve.h"
#include "engines/common/numeric.h"
#include "engines/superphoto/denoise/range_weights.h"
#include "engines/superphoto/denoise/region.h"
#include "engines/superphoto/denoise/row_splitters.h"
#include "engines/superphoto/runtime/log.h"

namespace vxcam::superphoto {
namespace {

constexpr int kMargin = 3;
constexpr Offset kTaps[] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}, {-2, -2}, {2, -2}, {-2, 2}, {2, 2}};

using DetailCurve = std::array<int16_t, 256>;

// Through the given values at the differences below, and on to the ceiling that all curves share.
constexpr DetailCurve Through(const std::array<double, 11>& values) {
  constexpr double kDifferences[] = {1, 2, 3, 4, 5, 10, 20, 40, 60, 100, 200};
  std::array<CurvePoint, 13> points{};
  for (size_t i = 0; i < values.size(); ++i) points[i + 1] = {kDifferences[i], values[i]};
  points.back() = {254, 1232};
  return CurveTable<int16_t>(points);
}

constexpr DetailCurve kLate = Through({0, 1, 3, 6, 10, 60, 276, 809, 1065, 1164, 1219});
constexpr DetailCurve kMiddle = Through({0, 3, 10, 22, 40, 207, 674, 1022, 1097, 1164, 1219});
constexpr DetailCurve kEarly = Through({1, 7, 20, 43, 76, 347, 816, 1024, 1097, 1164, 1219});

struct CurveMix {
  const DetailCurve& first;
  float first_share;
  const DetailCurve& second;
  float second_share;
};

// The two shares add up to 1, and the reaches join: kCoarse at 10, like kMedium at 0, is half
// kLate and half kMiddle. Within kMedium both branches give kMiddle alone at 5.
CurveMix MixFor(SharpenReach reach, float s) {
  if (reach == SharpenReach::kFine) return {kMiddle, 0.5f - 0.05f * s, kEarly, 0.5f + 0.05f * s};
  if (reach != SharpenReach::kMedium) return {kLate, 1 - 0.05f * s, kMiddle, 0.05f * s};
  if (s <= 5) return {kLate, 0.5f - 0.1f * s, kMiddle, 0.5f + 0.1f * s};
  return {kMiddle, 1.5f - 0.1f * s, kEarly, 0.1f * s - 0.5f};
}

// In 256ths of a level.
DifferenceTable<int16_t> Gains(SharpenReach reach, float strength) {
  // Strength counts twice, in the mix and as a factor. For kMedium at 5, a difference of 10 gives
  // 207 * 5 = 1035.
  const CurveMix mix = MixFor(reach, strength);
  return DifferenceTable<int16_t>::Of([&](int difference) {
    const int size = std::abs(difference);
    const float curve = mix.first_share * mix.first[size] + mix.second_share * mix.second[size];
    return SaturateCast<int16_t>((difference < 0 ? -curve : curve) * strength);
  });
}

void vdBilSharpen_impl(ConstPlane source, Plane destination, Range rows,
                       const DifferenceTable<int16_t>& gains) {
  const Region region{kMargin, std::max(rows.first, kMargin), source.width - kMargin,
                      std::min(rows.last, source.height - kMargin) + 1};
  region.ForEach([&](int x, int y) {
    const int centre = source.At(x, y);
    int pull = 0;
    // A darker neighbour has a negative gain, so subtracting the sum brightens the pixel.
    for (const Offset tap : kTaps) pull += gains[source.At(x + tap.x, y + tap.y) - centre];
    destination.At(x, y) = ClampToByte(centre - (pull >> 8));
  });
}

}  // namespace

void vdBilSharpen(ConstPlane source, Plane destination, float strength, SharpenReach reach,
                  int threads) {
  VX_LOGI("bil sharp");
  // Must come before the bands, which skip the border and would otherwise leave it unwritten.
  CopyPlane(source, destination);
  const DifferenceTable<int16_t> gains = Gains(reach, strength);
  vdRunParallel(std::max(threads, 1), [&](Part part) {
    vdBilSharpen_impl(source, destination, vdSplitRowsInclusive(part, source.height - 1), gains);
  });
}

}  // namespace vxcam::superphoto
