/*
 * Finds the columns of the two whites of an eye in a crop. Glints are left out, the remaining
 * brightness is summed by column and smoothed, and each column is compared with its surroundings.
 * The stronger peaks supply an anchor, for which Partner looks for a second white at the usual
 * distance on either side. Pairs too close together are refused.
 */
#include "engines/beauty/analysis/sclera.h"

#include <numeric>

#include "engines/beauty/analysis/eye_crop.h"
#include "engines/beauty/image/histogram.h"
#include "engines/common/numeric.h"

namespace vxcam::beauty {
namespace {

constexpr int kWidth = kEyeCropWidth;
constexpr int kGlintPixels = 14;
constexpr int kPeakMargin = 10;
constexpr int kPartnerRightMargin = 5;
// How far apart the two whites usually are.
constexpr int kNearestPartner = RoundShift(84 * kWidth, 8);
// Both distances are in 256ths of the crop's width, so a partner is sought about 33 to 55 percent
// of it away.
constexpr int kFarthestPartner = RoundShift(140 * kWidth, 8);

using Profile = std::array<int, kWidth>;

// The level from which on pixels count as glints; 0 for a black picture.
int GlintLevel(ConstPlane cut) {
  const Histogram histogram(cut);
  // Lowers the level until more than kGlintPixels pixels reach it. With 10 pixels at 250 and 30 at
  // 240 the result is 240, and all 40 count as glints.
  int level = 255;
  while (level > 0 && histogram.total() - histogram.Below(level) <= kGlintPixels) --level;
  return level;
}

Profile SmoothedColumnSums(ConstPlane cut, int glint_level) {
  Profile sums = {};
  for (int y = 0; y < cut.height; ++y) {
    const uint8_t* row = cut.Row(y);
    // Glints add nothing to their column, so a small reflection cannot pass for a white. The cut
    // must be at least kWidth columns wide.
    for (int x = 0; x < kWidth; ++x) sums[x] += row[x] < glint_level ? row[x] : 0;
  }
  Profile smoothed = {};
  for (int x = 0; x < kWidth; ++x) {
    for (int k = -2; k <= 2; ++k) smoothed[x] += sums[std::clamp(x + k, 0, kWidth - 1)];
    smoothed[x] /= 5;
  }
  return smoothed;
}

// How much brighter each column is than its surroundings.
Profile Contrast(const Profile& sums) {
  Profile contrast = {};
  for (int x = 2; x < kWidth - 1; ++x) {
    // The window shrinks near the ends to stay symmetric and inside the profile. Columns the loop
    // skips keep contrast 0.
    const int reach = std::min({9, x - 1, kWidth - 1 - x});
    const int64_t around =
        std::accumulate(sums.begin() + x - reach, sums.begin() + x + reach + 1, int64_t{sums[x]});
    contrast[x] = sums[x] - int(around / (2 * reach + 2));
  }
  return contrast;
}

bool IsPeak(const Profile& contrast, int x) {
  // Looks at x - 3 to x + 2, so callers have to keep x at least 3 from the left end and 3 from the
  // right.
  return contrast[x] == std::ranges::max(std::span(contrast).subspan(x - 3, 6));
}

struct PeakPair {
  int anchor;
  int other;
};

// The two highest peaks. The higher one is the anchor, unless they are much alike and the other
// is nearer to where the left white should be.
std::optional<PeakPair> HighestPeaks(const Profile& contrast) {
  std::optional<int> best, second;
  for (int x = kPeakMargin; x < kWidth - kPeakMargin; ++x) {
    if (!IsPeak(contrast, x)) continue;
    if (!best || contrast[x] > contrast[*best]) {
      second = std::exchange(best, x);
    } else if (!second || contrast[x] > contrast[*second]) {
      second = x;
    }
  }
  if (!second) return std::nullopt;
  const int a = *best;
  const int b = *second;
  const auto from_sixth = [](int x) { return std::abs(x - kWidth / 6); };
  const auto from_third = [](int x) { return std::abs(x - kWidth / 3); };
  // Alike means less than a twentieth apart: 200 and 191 are, 200 and 190 are not. Below a
  // contrast of 20 the quotient is 0, and the higher peak stays the anchor.
  const bool alike = contrast[a] - contrast[b] < contrast[a] / 20;
  const bool better_placed = from_sixth(b) < from_sixth(a) || from_third(b) < from_third(a) ||
                             from_third(b) < from_sixth(a);
  return alike && better_placed ? PeakPair{b, a} : PeakPair{a, b};
}

// The highest peak in first ... end - 1 that is not much below the first column.
std::optional<int> PeakWithin(const Profile& contrast, int first, int end) {
  std::optional<int> peak;
  for (int x = first; x < end; ++x) {
    // The first peak may be up to 9 below the first column; later ones have to be strictly higher
    // than the peak held.
    const int to_beat = peak ? contrast[*peak] : contrast[first] - 10;
    if (contrast[x] > to_beat && IsPeak(contrast, x)) peak = x;
  }
  return peak;
}

int Partner(const Profile& contrast, PeakPair peaks) {
  const auto left = PeakWithin(contrast, std::max(peaks.anchor - kFarthestPartner, kPeakMargin),
                               peaks.anchor - kNearestPartner);
  const auto right =
      PeakWithin(contrast, peaks.anchor + kNearestPartner,
                 std::min(peaks.anchor + kFarthestPartner, kWidth - kPartnerRightMargin));
  if (left && (!right || contrast[*left] > contrast[*right])) return *left;
  return right.value_or(peaks.other);
}

}  // namespace

std::optional<ScleraPeaks> FindScleraPeaks(ConstPlane cut) {
  const int glint_level = GlintLevel(cut);
  if (glint_level == 0) return std::nullopt;
  const Profile contrast = Contrast(SmoothedColumnSums(cut, glint_level));
  const std::optional<PeakPair> peaks = HighestPeaks(contrast);
  if (!peaks) return std::nullopt;
  const int partner = Partner(contrast, *peaks);
  // Peaks found by PeakWithin are already further away than this, so the test concerns the
  // fallback to peaks.other, which may lie at any distance.
  if (std::abs(partner - peaks->anchor) < kWidth / 4) return std::nullopt;
  return ScleraPeaks{std::min(partner, peaks->anchor), std::max(partner, peaks->anchor)};
}

}  // namespace vxcam::beauty
