// Registration by matching corners, for images too far apart or too unlike to be tracked.
#pragma once

#include "engines/superphoto/registration/cell_motion.h"

namespace vxcam::superphoto {

inline constexpr int kMaxCornerMatches = 500;

// Matches strong corners up to 200 pixels apart, and returns the number of matches.
int MatchCorners(ConstPlane first, ConstPlane second, std::span<_VDMatch> matches);

// One full-size motion from the tracker's reference to the frame, with an error of 0, or 99 when
// fewer than eight matches follow it. `mask`, at the motion scale, rises to 16 where the scene
// moves otherwise; with fewer than eight matches in all it is left alone and the motion is the
// identity. Returns 0, or -1 when memory runs out or the reference is a bad frame not tolerated.
int SolveMotionWithRS(_VDOFRegistration& tracker, const MotionSettings& settings, ConstPlane frame,
                      Plane mask, float& error, MotionPair& motion);

}  // namespace vxcam::superphoto
