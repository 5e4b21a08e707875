// Affine motions of matches of which many may be wrong. The same list always gives the same result.
#pragma once

#include "engines/superphoto/registration/affine_fit.h"

namespace vxcam::superphoto {

// A motion, and the matches that end near where it puts them.
struct Consensus {
  bool Includes(const _VDMatch& match) const;

  Affine<float> model;
  float threshold;  // in squared pixels
  int count;
};

// The motion that most matches follow. They are copied, in order, to `inliers`, which has room for
// the whole list. Five or fewer count as none.
Consensus vdGetInliers(Matches matches, float threshold, std::span<_VDMatch> inliers);

struct DominantMotion {
  MotionPair motion;
  Matches inliers;
  Matches others;  // those that follow further motions
};

// Both lists of the result lie in `room`, which has space for all the matches and does not overlap
// them. When memory runs out, no further motions are found.
DominantMotion vdRansacAffine(Matches matches, std::span<_VDMatch> room);

}  // namespace vxcam::superphoto
