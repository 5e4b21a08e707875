// The colours of one face's skin: a rod in YCbCr space, along the way in which they vary most.
#pragma once

#include <cstdlib>

#include "engines/beauty/image/eigen.h"
#include "engines/common/ycc_view.h"

namespace vxcam::beauty {

// The values of a mask of the skin.
inline constexpr uint8_t kNotSkin = 0;
inline constexpr uint8_t kDoubtfulSkin = 1;
inline constexpr uint8_t kSkin = 254;

// How much of the measured skin the rod holds: the wider, the more colours pass for skin. The
// mask chooses it by how much of the picture looks like skin beside the faces.
enum class SkinTolerance { kWide, kNormal, kNarrow };

class FaceColor {
 public:
  // From `sample`, a rectangle of the work image. `face_side` and `picture_side` are shorter sides.
  // kFbNothingDone when too little of the rectangle is inside.
  FbStatus Measure(const FbImage& work, FbRect sample, SkinTolerance tolerance, int face_side,
                   int picture_side);

  bool Matches(Ycc pixel) const {
    constexpr int kBrightest = 239;
    return pixel.y > luma_floor_ && pixel.y <= kBrightest && IsWithin(across_[0], pixel) &&
           IsWithin(across_[1], pixel);
  }

 private:
  // Q7, as is the mean.
  struct Spread {
    Vector3 axis;
    int limit;
  };

  bool IsWithin(const Spread& spread, Ycc pixel) const {
    const auto along = [&](int c, int level) {
      return spread.axis[c] * (128 * level - mean_[c]) >> 7;
    };
    return std::abs(along(0, pixel.y) + along(1, pixel.cb) + along(2, pixel.cr)) <= spread.limit;
  }

  Vector3 mean_ = {};
  Spread across_[2] = {};
  int luma_floor_ = 0;
};

}  // namespace vxcam::beauty
