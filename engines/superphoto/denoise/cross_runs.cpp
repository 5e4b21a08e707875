/*
 * Packs neighbouring grid points into dense runs, so that a filter finds a pixel and its four arms
 * at one index. ForEachRun cuts the rows into runs with their mask bytes, and GatherCrosses builds
 * the five rows of such a run through Gather. Scatter takes a run back to spaced positions.
 */
#include "engines/superphoto/denoise/cross_runs.h"

namespace vxcam::superphoto {
namespace {

void CopyEvery(const uint8_t* __restrict from, auto from_step, uint8_t* __restrict to, auto to_step,
               ptrdiff_t count) {
  for (ptrdiff_t i = 0; i < count; ++i) to[i * to_step] = from[i * from_step];
}

// A step that the compiler knows lets it vectorise.
template <int kStep>
constexpr std::integral_constant<int, kStep> kKnown;

// The points `shift` places along the row, and where those may not be used the centres.
void GatherArm(ConstGrid grid, FbRect usable, int y, Strip points, int shift, const Run& centres,
               Run& arm) {
  // With points 0 to 15, a shift of -2 and columns usable from 0, columns 0 to 13 land in arm[2]
  // to arm[15], and arm[0] and arm[1] keep the centres.
  const int first = std::max(points.x + shift, usable.x);
  const int end = std::min(points.end() + shift, Right(usable));
  if (end - first < points.width) std::copy_n(centres, points.width, arm);
  if (first >= end) return;
  Gather(grid.Row(y), grid.step, {first, end - first}, arm + (first - shift - points.x));
}

}  // namespace

void Gather(const uint8_t* row, int step, Strip points, uint8_t* run) {
  const auto copy = [&](auto by) {
    CopyEvery(row + points.x * step, by, run, kKnown<1>, points.width);
  };
  switch (step) {
    case 1:
      return copy(kKnown<1>);
    case 2:
      return copy(kKnown<2>);
    case 4:
      return copy(kKnown<4>);
    default:
      return copy(step);
  }
}

void Scatter(const uint8_t* run, Strip points, int step, uint8_t* row) {
  const auto copy = [&](auto by) {
    CopyEvery(run, kKnown<1>, row + points.x * step, by, points.width);
  };
  step == 1 ? copy(kKnown<1>) : copy(step);
}

void GatherCrosses(ConstGrid grid, CrossShape shape, int y, Strip points, CrossRuns& crosses) {
  const auto& [reach, usable] = shape;
  // An arm's row outside the usable area becomes y itself, which makes that arm equal to the
  // centre.
  const auto row_or_own = [y, area = usable](int row) {
    return row >= area.y && row < Bottom(area) ? row : y;
  };
  auto& [centre, left, right, above, below] = crosses;
  // The centre goes first because the side arms may copy from it.
  Gather(grid.Row(y), grid.step, points, centre);
  GatherArm(grid, usable, y, points, -reach, centre, left);
  GatherArm(grid, usable, y, points, reach, centre, right);
  Gather(grid.Row(row_or_own(y - reach)), grid.step, points, above);
  Gather(grid.Row(row_or_own(y + reach)), grid.step, points, below);
}

void ForEachRun(Range rows, int width, ConstPlane mask,
                FunctionRef<void(int, Strip, const uint8_t*)> body) {
  // Mask places per pixel, for columns and rows alike: a width of 400 and a mask 100 wide give
  // 0.25, so grid point 10, at pixel 20, reads index 5.
  const float scale = HasSamples(mask) ? 1.0f / (float(width) / float(mask.width)) : 0.0f;
  const auto mask_index = [scale](int point) { return SaturateCast(float(2 * point) * scale); };
  ForEachStrip({0, GridExtent(width)}, [&](Strip strip) {
    MaskStrip stretched(mask, strip, mask_index, MaskStrip::kPlainBytes);
    for (int y = rows.first; y <= rows.last; ++y) {
      const uint8_t* const bytes = stretched.Weights(mask_index(y));
      // The mask bytes count from the strip's start, not the row's.
      for (int i = 0; i < strip.width; i += kRunLength) {
        body(y, {strip.x + i, std::min(kRunLength, strip.width - i)}, bytes + i);
      }
    }
  });
}

}  // namespace vxcam::superphoto
