/*
 * Places an upright, reduced sampling grid over a mouth estimated from the eyes, and measures
 * vertical changes of redness in the patches taken with it. The searches for the steepest fall and
 * rise both rest on RednessEdges::At.
 */
#include "engines/beauty/analysis/mouth_patch.h"

#include "engines/beauty/geometry/points.h"

namespace vxcam::beauty {
namespace {

constexpr int kLevelEnough = 7;  // degrees

}  // namespace

std::optional<MouthPlace> LocateMouth(const FbFace& face, Size image) {
  int angle = FbRectCentresAngle(face.eyes[0], face.eyes[1], face.roll).angle;
  if (angle >= -kLevelEnough && angle <= kLevelEnough) angle = 0;
  const auto mouth = FbMouthFromEyes(face.rect, face.eyes[0], face.eyes[1], angle);
  if (!mouth) return std::nullopt;

  // A longer side of 4000 gives step 4, so the grid has about 1000 steps along it.
  const int step = FbNearestPow2(RoundShift(image.longer_side(), 10));
  const auto reduce = [step](int value) { return TimesQ10(value, kOneQ10 / step); };
  const FbPoint centre = {reduce(mouth->centre.x), reduce(mouth->centre.y)};
  return MouthPlace{*mouth,
                    {centre, reduce(mouth->width), reduce(mouth->height), angle, step},
                    reduce(face.rect.width)};
}

int RednessEdges::At(int x, int y) const {
  // Within reach_ rows of the top or bottom the neighbours would lie outside the patch, so the
  // pixel's own redness stands in for the difference.
  if (y < reach_ || y >= raw_.height - reach_) return raw_.At(x, y) - 128;
  int rise = 0;
  for (int k = 1; k <= reach_; ++k) rise += smoothed_.At(x, y + k) - smoothed_.At(x, y - k);
  return rise;
}

int RednessEdges::SteepestFall(int x, int first, int last) const {
  int best = first;
  for (int y = first, least = INT32_MAX; y <= last; ++y) {
    // Ties go to the later row here and to the earlier one in SteepestRise, which is the row
    // nearest the gap when searching from lip to gap and from gap to lip.
    if (const int edge = At(x, y); edge <= least) std::tie(best, least) = std::pair(y, edge);
  }
  return best;
}

int RednessEdges::SteepestRise(int x, int first, int last) const {
  int best = first;
  for (int y = first, most = INT32_MIN; y <= last; ++y) {
    if (const int edge = At(x, y); edge > most) std::tie(best, most) = std::pair(y, edge);
  }
  return best;
}

}  // namespace vxcam::beauty
