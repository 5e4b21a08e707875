// The affine warp for a weighted merge: each pixel of a rectangle takes its nearest source sample,
// with a weight that falls off as the source position leaves the whole pixels.
#include <array>
#include <cmath>

#include "engines/superphoto/runtime/gray_image.h"
#include "engines/superphoto/sampling/area.h"
#include "engines/superphoto/sampling/sampling.h"
#include "engines/superphoto/warp/coverage.h"
#include "vxcam/superphoto_warp.h"

using namespace vxcam;
using namespace vxcam::superphoto;

namespace {

// Steps 0 and 20 stand for the whole pixels on either side, and step 10 for the middle between
// them.
constexpr int kSubpixelSteps = 21;
using SubpixelTable = std::array<std::array<uint8_t, kSubpixelSteps>, kSubpixelSteps>;

// Decays with the distance, in steps, from the nearest corner.
SubpixelTable BuildSubpixelTable() {
  constexpr double kDecayPerStep = 0.1;
  // Counts from the nearer end, so steps 3 and 17 both give 3 and the table is symmetric in each
  // axis.
  const auto to_corner = [](int step) { return std::min(step, kSubpixelSteps - 1 - step); };
  SubpixelTable table;
  for (int i = 0; i < kSubpixelSteps; ++i) {
    for (int j = 0; j < kSubpixelSteps; ++j) {
      const double distance = std::hypot(to_corner(i), to_corner(j));
      // A corner has distance 0 and weight 255; the centre, 10 steps away on both axes, has
      // distance 14.14 and weight 62, the lowest. No weight is therefore 0.
      table[i][j] = SaturateCast<uint8_t>(std::round(255 * std::exp(-kDecayPerStep * distance)));
    }
  }
  return table;
}

// A position of 7.25 has fraction 0.25, which gives 5.25 and so step 5. The clamp keeps a product
// that rounds up to 21 inside the table, and puts the negative fraction of a negative position at
// step 0.
int SubpixelStep(float position) {
  const double fraction = position - std::trunc(position);
  return std::clamp(SaturateCast(fraction * kSubpixelSteps), 0, kSubpixelSteps - 1);
}

}  // namespace

int vdSubpixelWeight(float x, float y) {
  // Built on the first call only; the language makes that initialisation happen once even when
  // threads arrive together.
  static const SubpixelTable vdSubpixelWeightTable = BuildSubpixelTable();
  return vdSubpixelWeightTable[SubpixelStep(y)][SubpixelStep(x)];
}

int vdWarpAffineSubpixelWeighted(const _VDGrayImage* source, _VDGrayImage* values,
                                 _VDGrayImage* weights, const float toSource[6], const float*,
                                 const _VDRect* rect) {
  const ConstPlane from = ViewOf(source);
  // Must come before the loop: an empty source would give std::clamp an upper bound below its
  // lower one.
  if (IsEmpty(from.bounds())) return 0;
  const auto value_plane = ViewOf<int32_t>(values), weight_plane = ViewOf<int32_t>(weights);
  // Both planes are written at the same place, so the area is held to the smaller width and
  // height.
  const FbRect area = ClippedArea(rect, std::min(value_plane.width, weight_plane.width),
                                  std::min(value_plane.height, weight_plane.height));
  for (int y = area.y; y < Bottom(area); ++y) {
    const SourceLine line(AffineOf(toSource), y);
    for (int x = area.x; x < Right(area); ++x) {
      // Clamping comes before the weight is taken, so a position past an edge counts as lying on
      // it: with 100 columns, x = 120.4 becomes 99, whose fraction of 0 adds no distance.
      const float source_x = std::clamp(line.At(x).x, 0.f, float(from.width - 1));
      const float source_y = std::clamp(line.At(x).y, 0.f, float(from.height - 1));
      const int weight = vdSubpixelWeight(source_x, source_y);
      value_plane.At(x, y) = SampleNearest(from, source_x, source_y) * weight;
      weight_plane.At(x, y) = weight;
    }
  }
  return 0;
}
