// The denoisers of the output stage: range filters that work from coarse to fine.
//
// Early passes smooth only the grid of even rows and columns, from five far samples each; the last
// pass rebuilds every pixel from the grid. Planes may have any stride and any size from 1 x 1, and
// the bytes depend neither on the run nor on the thread count. A mask has any size and is
// stretched by the ratio of the widths; an empty view means none.
//
// Work planes hold only the grid: each needs GridExtent(width) x GridExtent(height) samples (of a
// larger one that corner is used) and overlaps no other plane of the call.
#pragma once

#include "engines/superphoto/denoise/grid.h"

namespace vxcam::superphoto {

enum class LumaMode {
  kPlain = 0,   // the strength sets how little of the unfiltered pixel remains
  kScaled = 1,  // it also widens the range weights
  kGamma = 2,   // kPlain without a mask, then the power 1.1 - 0.002 * detail
};

// `destination` has the source's size and may be the source. `strength` is limited to 0 ... 10.
// Brighter mask bytes smooth more. With a mask, a positive `detail` also sharpens; in place that
// takes a copy of the source, the only allocation: false means that it failed.
[[nodiscard]] bool vdDenoiseLuma(ConstPlane source, Plane destination, Plane work, Plane tmp,
                                 float strength, LumaMode mode, int threads, ConstPlane mask = {},
                                 float detail = 0);

struct ChromaSigmas {
  int luma;
  int v;
  int u;
};

enum class ChromaRadius { kLarge = 0, kSmall = 1 };

template <typename View>
struct UvPair {
  View u;
  View v;
};

// Smooths U and V together, but not across an edge of either or of `luma`, whose size is a whole
// multiple of theirs. `destination` may be `source`. Mask bytes from 5 up widen the sigmas.
void vdDenoiseChroma(ConstPlane luma, UvPair<ConstPlane> source, UvPair<Plane> destination,
                     UvPair<Plane> work, UvPair<Plane> tmp, ChromaSigmas sigmas,
                     ChromaRadius radius, ConstPlane mask, int threads);

}  // namespace vxcam::superphoto
