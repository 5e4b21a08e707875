// Raw frames inside the engine: mosaics of 10-bit values whose 2 x 2 quads are G R / B G.
#pragma once

#include "engines/common/plane.h"
#include "vxcam/superphoto_bayer.h"

namespace vxcam::superphoto {

inline constexpr int kRawWhite = 1023;

using Mosaic = PlaneView<uint16_t>;
using ConstMosaic = PlaneView<const uint16_t>;

// Red, green and blue for each pixel. The width counts samples.
using Rgb48 = PlaneView<uint16_t>;
using ConstRgb48 = PlaneView<const uint16_t>;

// For a record's `type`; 0 when that is unknown.
constexpr int BayerSampleBytes(int type) { return type == 0 ? 1 : type == 1 || type == 3 ? 2 : 0; }

// Empty unless the record has samples of that size.
template <typename Sample = uint16_t>
PlaneView<Sample> MosaicOf(const _VDBayerImage* image) {
  if (!image || !image->data || BayerSampleBytes(image->type) != sizeof(Sample)) return {};
  return {static_cast<Sample*>(image->data), image->width, image->height};
}

}  // namespace vxcam::superphoto
