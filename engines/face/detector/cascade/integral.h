// Integral images: any box sum of luma, or of its squares, in four reads.
#pragma once

#include <cstdint>

#include "engines/common/plane.h"
#include "engines/face/detector/cascade/tone_table.h"

namespace vxcam::face {

// Entry (x, y) sums the pixels from the region's top left up to and including (x, y), modulo 2^32.
// There is no zero border, so a box can begin no earlier than the region's second row and column.
using IntegralPlane = PlaneView<uint32_t>;
using ConstIntegralPlane = PlaneView<const uint32_t>;

// The builders write `region` only, which must lie inside every plane. Pixels pass through `tone`
// unless it is null. With `continue_above`, the region extends a band that ends on the row above.
void FdIntegralImage(ConstPlane source, IntegralPlane sums, const FdToneTable* tone, FbRect region,
                     bool continue_above = false);

// Each row's running sum of squares is shifted right by `shift` (0..31) before it is added.
void FdIntegralSquares(ConstPlane source, IntegralPlane squares, int shift, const FdToneTable* tone,
                       FbRect region, bool continue_above = false);

void FdIntegralSumsSquares(ConstPlane source, IntegralPlane sums, IntegralPlane squares, int shift,
                           const FdToneTable* tone, FbRect region);

}  // namespace vxcam::face
