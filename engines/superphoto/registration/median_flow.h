// The median of tracked points' motions, and what can be told from it. All but the box tracker
// read the last run's results and leave only the points that they trust.
#pragma once

#include <optional>

#include "engines/superphoto/registration/tracker.h"
#include "vxcam/superphoto_image.h"

namespace vxcam::superphoto {

// Keeps the points that correlate and return about as well as the median one. This packs
// backPoints too, but not ncc and fbError.
void vdFilterTrackedPoints(_VDOFRegistration& tracker);

struct BoxMotion {
  _VDRect box;
  ImagePoint shift;
};

// Moves and scales the box with the first `count` points. When too few are trusted it stays, and
// the tracker's medianFlow is kUnknownFlow.
inline constexpr ImagePoint kUnknownFlow{1000, 1000};
BoxMotion vdPredictBoxMedianFlow(_VDOFRegistration& tracker, _VDRect box, int count);

// The shift of a box between two images. Nothing when memory runs out.
std::optional<ImagePoint> vdTrackBoxMedianFlow(ConstPlane reference, ConstPlane frame, _VDRect box,
                                               _VDRect bounds);

struct MotionStatistics {
  float magnitude;     // of the median flow
  float meanResidual;  // the points' distance from that flow
  float topResidual;   // its mean square over the worst tenth; 1 with fewer than six points
};

// All 0 when no point is trusted.
MotionStatistics vdGetMotionStatistics(_VDOFRegistration& tracker);

}  // namespace vxcam::superphoto
