// The shape of the magnification over one eye.
#pragma once

#include "engines/beauty/context/face_cache.h"

namespace vxcam::beauty {

inline constexpr int kMaxEyeLevel = 256;

// A disc of 1 to 3 iris radii whose middle is magnified up to 1.43 times while its rim stays.
class EyeLens {
 public:
  // The eye is in image coordinates. Levels are limited to 1 ... kMaxEyeLevel.
  EyeLens(const FbEyeRecord& eye, int level);

  // Both are even, so that the bounds start on a chroma sample.
  FbPoint centre() const { return centre_; }
  int radius() const { return radius_; }

  FbRect Bounds() const {
    return {centre_.x - radius_, centre_.y - radius_, 2 * radius_ + 1, 2 * radius_ + 1};
  }

  // How far from the centre lies what is shown at `distance_q12` from it; never further.
  int SourceDistance(int distance_q12) const;

 private:
  int level_index_;
  FbPoint centre_;
  int radius_;
};

// True when the lens over the eye lies wholly in the image.
bool FbEyeRegionInImage(const FbEyeRecord& eye, int width, int height, int level);

}  // namespace vxcam::beauty
