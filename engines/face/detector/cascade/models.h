// The trained cascades, and which of them serves which pose.
#pragma once

#include <optional>

#include "engines/face/detector/cascade/cascade.h"
#include "engines/face/detector/cascade/pose.h"

namespace vxcam::face {

// The same learners in two orders: the primary rejects early, the alternate gives the score.
struct FdModelPair {
  FdCascadeModel primary;
  FdCascadeModel alternate;
};

// 22 units.
extern const FdModelPair kUprightModel;
extern const FdModelPair kRoll30Model;  // stored at -30 degrees
extern const FdModelPair kRoll45Model;  // stored at -45 degrees
extern const FdModelPair kHalfProfileModel;
extern const FdModelPair kProfileModel;

// 14 units.
extern const FdModelPair kSmallFaceModel;
extern const FdCascadeModel kEyeModel;
extern const FdCascadeModel kEyeConfidenceModel;
extern const FdCascadeModel kFaceConfidenceModel;

struct FdModelChoice {
  const FdModelPair* models = nullptr;  // null: nothing is searched at this pose and window size
  std::optional<FdOrientation> orientation;  // set whenever the pose is known at any size
};

// Frontal faces are known at every multiple of 30 or 45 degrees, profiles at the right angles.
FdModelChoice FdSelectModel(FdPose pose, int window_size);

}  // namespace vxcam::face
