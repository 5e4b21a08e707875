// The two ways in which the stages change pixels: through a curve, and by a weighted blend.
// Images are in one working format and of one size; a destination may be its source.
#pragma once

#include <array>

#include "engines/common/image.h"

namespace vxcam::hdr {

using Curve = std::array<uint8_t, 256>;

// For Y, U, V or for R, G, B.
using Curves = std::array<Curve, 3>;

// For YUV formats.
void HdrApplyLumaLut(const FbImage& source, const Curve& curve, const FbImage& destination);
void HdrApplyChromaLut(const FbImage& source, const Curve& curve, const FbImage& destination);

void HdrApplyLut3(const FbImage& source, const Curves& curves, const FbImage& destination);

// Moves each pixel of `destination` toward `source` by its weight, 0 to 255.
void HdrWeightedBlend(const FbImage& destination, const FbImage& source, ConstPlane weights);

// The tone merge: each frame through its own curve, luma only for YUV, then `dark` blended into
// `light` as HdrWeightedBlend does. Both change in place.
void HdrStretchAndBlend(const FbImage& light, const Curve& light_curve, const FbImage& dark,
                        const Curve& dark_curve, ConstPlane weights);

// The same toward `source` as seen through `curves`. Planar 4:2:2 and 4:4:4 chroma is taken as it
// is.
void HdrDeghostBand(const FbImage& destination, const FbImage& source, const Curves& curves,
                    ConstPlane weights);

}  // namespace vxcam::hdr
