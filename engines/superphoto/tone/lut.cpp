/*
 * Maps 8-bit planes through a table; the banded version crops full-width strips of rows and hands
 * each to the plain one.
 */
#include "engines/superphoto/tone/lut.h"

#include "engines/superphoto/runtime/block_queue.h"

namespace vxcam::superphoto {

void vdApplyLutBlock(ConstPlane source, Plane destination, const Lut& lut) {
  for (int y = 0; y < source.height; ++y) {
    const uint8_t* const in = source.Row(y);
    uint8_t* const out = destination.Row(y);
#pragma GCC unroll 8
    for (int x = 0; x < source.width; ++x) out[x] = lut[in[x]];
  }
}

void vdApplyLutInBlocks(ConstPlane source, Plane destination, const Lut& lut, int bands) {
  const auto map_band = [&](const _VDBlock& block) {
    // A block's last row belongs to it, hence the + 1: rows 10 to 19 make 10.
    const FbRect band{0, block.y0, source.width, block.y1 - block.y0 + 1};
    vdApplyLutBlock(source.Crop(band), destination.Crop(band), lut);
  };
  VDProcessInBlocks({source.width, source.height}, 1, std::max(bands, 1), map_band, bands);
}

}  // namespace vxcam::superphoto
