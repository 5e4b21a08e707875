/*
 * Places points at even steps on a smooth curve through four controls. The steps are measured
 * along the three straight chords between the controls, and each position is then mapped to the
 * piece of curve that spans its chord.
 */
#include "engines/beauty/geometry/catmull_rom.h"

#include "engines/beauty/geometry/points.h"

namespace vxcam::beauty {
namespace {

// Shifting the square by 20 bits scales the root by 1024: from (0, 0) to (3, 4) it is 5120.
int64_t ChordQ10(FbPoint a, FbPoint b) { return ISqrt64(SquaredDistance(a, b) << 20); }

// The point at `u` (Q10) of the way from p[1] to p[2].
FbPoint Interpolate(const FbPoint* p, int u) {
  const int u2 = u * u >> 10;
  const int u3 = u * u2 >> 10;
  // The weights add up to 2048 for any `u`, hence the halving of the sum. At 512 they are -128,
  // 1152, 1152 and -128.
  const int64_t doubled_weights[] = {2 * u2 - u3 - u, 3 * u3 - 5 * u2 + 2 * kOneQ10,
                                     4 * u2 - 3 * u3 + u, u3 - u2};
  const auto blend = [&](int32_t FbPoint::*coordinate) {
    int64_t sum = 0;
    for (int i = 0; i < 4; ++i) sum += doubled_weights[i] * p[i].*coordinate;
    return int(RoundShiftAway(sum / 2, 10));
  };
  return {blend(&FbPoint::x), blend(&FbPoint::y)};
}

}  // namespace

void FbCatmullRomPoints(const std::array<FbPoint, 4>& controls, std::span<FbPoint> points) {
  const auto [a, b, c, d] = controls;
  // Repeating the ends gives the outer chords the four points that Interpolate reads.
  const FbPoint padded[] = {a, a, b, c, d, d};
  const int64_t chords[] = {ChordQ10(a, b), ChordQ10(b, c), ChordQ10(c, d)};
  const int64_t length = chords[0] + chords[1] + chords[2];
  if (length == 0) {
    std::ranges::fill(points, a);
    return;
  }
  const int64_t step = length / (std::ssize(points) + 1);
  int64_t position = 0;
  int chord = 0;
  for (FbPoint& point : points) {
    // The steps add up to less than `length`, so the inner loop stops within the three chords. It
    // also passes over chords of length zero, which keeps the division below valid.
    position += step;
    while (position >= chords[chord]) position -= chords[chord++];
    point = Interpolate(padded + chord, int(position * kOneQ10 / chords[chord]));
  }
}

void CurvePoints(Landmarks& landmarks, LidSlots lid, int first_slot, int count) {
  FbCatmullRomPoints({landmarks[lid[0]], landmarks[lid[1]], landmarks[lid[2]], landmarks[lid[3]]},
                     std::span(landmarks).subspan(first_slot, count));
}

}  // namespace vxcam::beauty
