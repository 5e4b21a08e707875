// The two ways in which the stages change pixels: through a curve, and by a weighted blend.
// Images are in one working format and of one size; a destination may be its source.
#pragma once

#include <array>

#include "engines/common/image.h"

namespace vxcam::hdr {

using Curve = std::array<uint8_t, 256>;

// For Y, U, V or for R, G, B.
using Curves = std::array<Curve, 3>;

// Spreads the levels [low, high) over the whole range: 0 below them, 255 from `high` on, and
// (level - low) * floor(255 * 65536 / (high - low)) >> 16 between. It is arithmetic rather than a
// table, so that a row of levels goes through it in vectors, which cannot look a table up.
class LevelStretch {
 public:
  // 0 <= low < high <= 255.
  LevelStretch(int low, int high)
      : low_(uint8_t(low)),
        high_(uint8_t(high)),
        slope_whole_(uint16_t(kSlopeQ16(low, high) >> 16)),
        slope_fraction_(uint16_t(kSlopeQ16(low, high))) {}

  // The slope's whole levels and its 1/65536 apart: k * slope >> 16 is k times the first plus the
  // high half of k times the second, each of which fits 16 bits for k up to 255, so that every
  // step is in bytes or 16 bits, where vectors hold the most lanes.
  uint8_t operator()(uint8_t level) const {
    const uint16_t above_low = level > low_ ? uint8_t(level - low_) : 0;
    const uint16_t stretched =
        uint16_t(above_low * slope_whole_) + uint16_t(uint32_t{above_low} * slope_fraction_ >> 16);
    return level >= high_ ? 255 : uint8_t(stretched);
  }

  Curve Table() const {
    Curve curve;
    for (int level = 0; level < 256; ++level) curve[level] = (*this)(uint8_t(level));
    return curve;
  }

 private:
  static constexpr uint32_t kSlopeQ16(int low, int high) { return 255 * 65536 / (high - low); }

  uint8_t low_;
  uint8_t high_;
  uint16_t slope_whole_;
  uint16_t slope_fraction_;
};

// For YUV formats.
void HdrApplyLumaLut(const FbImage& source, const Curve& curve, const FbImage& destination);
void HdrApplyChromaLut(const FbImage& source, const Curve& curve, const FbImage& destination);

void HdrApplyLut3(const FbImage& source, const Curves& curves, const FbImage& destination);

// Moves each pixel of `destination` toward `source` by its weight, 0 to 255.
void HdrWeightedBlend(const FbImage& destination, const FbImage& source, ConstPlane weights);

// The tone merge: each frame through its own stretch, luma only for YUV, then `dark` blended into
// `light` as HdrWeightedBlend does. Both change in place.
void HdrStretchAndBlend(const FbImage& light, LevelStretch light_stretch, const FbImage& dark,
                        LevelStretch dark_stretch, ConstPlane weights);

// The same toward `source` as seen through `curves`. Planar 4:2:2 and 4:4:4 chroma is taken as it
// is.
void HdrDeghostBand(const FbImage& destination, const FbImage& source, const Curves& curves,
                    ConstPlane weights);

}  // namespace vxcam::hdr
