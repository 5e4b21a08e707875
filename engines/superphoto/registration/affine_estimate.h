// The motion around a place: a fit to the matches nearby if that is good, else one to all of them.
// The matches are only read, so any number of threads may share them.
#pragma once

#include <optional>

#include "engines/superphoto/registration/robust_fit.h"

namespace vxcam::superphoto {

struct LocalMotion {
  static constexpr float kRejected = -1;

  bool accepted() const { return error >= 0; }

  MotionPair motion;
  float error = kRejected;  // in pixels
};

// For tracked points. The region is widened up to three times until it holds enough of them. An
// error of 5 * error_factor or more is rejected; beyond 50, or with three points or fewer, the
// motion is also replaced by the identity. `similarity` is left by the last fit that was tried.
LocalMotion vdEstimateLocalAffine(Matches tracked, MatchRegion region, float error_factor,
                                  Similarity* similarity = nullptr);

// For feature matches. The region is widened up to twice, and an error of 1.5 or more is rejected.
// Nothing is returned when the fit to all matches is needed and fewer than four support it.
std::optional<LocalMotion> vdEstimateLocalAffineMatches(Matches matches, MatchRegion region);

// The fit to all, however bad.
MotionPair vdEstimateGlobalAffine(Matches tracked);
MotionPair vdEstimateGlobalAffineMatches(Matches matches);

}  // namespace vxcam::superphoto
