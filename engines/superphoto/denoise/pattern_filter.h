// Range filters that sample a window at the jittered points of a coarse grid, and act only where a
// mask is not 0. The mask's byte sets how much of the filtered and of the mapped value is taken.
//
// Source and destination have one size and do not overlap. Pixels that are not filtered are left
// as they are, so the destination usually starts as a copy. The bytes are the same on every run
// and for any thread count.
#pragma once

#include "engines/common/plane.h"
#include "engines/superphoto/denoise/range_weights.h"
#include "engines/superphoto/denoise/region.h"

namespace vxcam::superphoto {

struct PatternFilter {
  ConstPlane source;
  Plane destination;
  Region region;
  float gain;
  TapWindow window;
  const RangeWeights& weights;
  const OutputMap& map;
  ConstPlane mask;
  bool keep_neighbours;  // or else each pixel also smooths the one to its left
};

// The mask is stretched over the picture by the ratio of the heights. False without memory.
[[nodiscard]] bool vdMaskedPatternFilter(const PatternFilter& filter, int threads);

// Two rows at a time, on the calling thread. The mask is stretched over the region.
[[nodiscard]] bool vdPatternRangeFilter(const PatternFilter& filter);

// A picture of factors, laid over the source in coordinates of its own and mirrored about both of
// their axes. Where it ends or is 0, nothing is filtered.
struct FactorMap {
  static constexpr int kRows = 320;
  static constexpr int kColumns = 254;

  // per_x * x + per_y * y + offset, which the map covers from 0 to `extent`.
  struct Coordinate {
    float per_x;
    float per_y;
    float offset;
    float extent;
  };

  PlaneView<const float> factors;  // kColumns x kRows
  Coordinate row;
  Coordinate column;
};

// Like vdPatternRangeFilter, over all of the region, with the mask's bytes scaled by the map.
[[nodiscard]] bool vdWeightedPatternRangeFilter_impl(const PatternFilter& filter,
                                                     const FactorMap& map);

}  // namespace vxcam::superphoto
