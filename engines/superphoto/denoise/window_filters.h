// Range filters that visit a whole window around each pixel.
//
// Source and destination have one size and do not overlap; pixels that a filter does not reach
// are left as they are.
#pragma once

#include "engines/common/plane.h"
#include "engines/superphoto/denoise/range_weights.h"
#include "engines/superphoto/denoise/region.h"
#include "engines/superphoto/runtime/parallel.h"

namespace vxcam::superphoto {

// dst = (1 - amount) * src + amount * map[filtered].
struct MappedWindowFilter {
  TapWindow window;
  float amount;
  const RangeWeights& weights;
  const OutputMap& map;
};

// Filters the region, less a radius at its top and sides and plus one at its bottom, wherever the
// window lies inside the picture.
void vdWindowRangeFilterLut(ConstPlane source, Plane destination, Region region,
                            const MappedWindowFilter& filter);

// Filters the region along the picture's edges and its own bottom, with the window cut to fit.
void vdWindowRangeFilterLutBorders(ConstPlane source, Plane destination, Region region,
                                   const MappedWindowFilter& filter);

// The next three filter the pixels whose window lies inside `rows`, without touching the first of
// them or column 0.

// Differences beyond 255 count as 255.
void vdWindowRangeFilter32_impl(PlaneView<const int32_t> source, PlaneView<int32_t> destination,
                                Range rows, TapWindow window, const RangeWeights& weights);

// Weighs by the differences of a guide of twice the size.
void vdGuidedRangeFilter_impl(ConstPlane source, Plane destination, ConstPlane guide, Range rows,
                              TapWindow window, const RangeWeights& weights);

// For each brightness, a tent whose half width is about a fifth of it.
using BrightnessTents = std::array<DifferenceTable<float>, 256>;
void vdBuildBrightnessTentTable(BrightnessTents& tents);
HeapPtr<BrightnessTents> vdBuildBrightnessTentTableLocal();  // null without memory

// The guide has the source's size, and its brightness picks the tent.
void vdBrightnessRangeFilter_impl(ConstPlane source, Plane destination, ConstPlane guide,
                                  Range rows, TapWindow window, const BrightnessTents& tents);

}  // namespace vxcam::superphoto
