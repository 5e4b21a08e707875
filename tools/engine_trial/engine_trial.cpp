// The staged face is the detected one nearest to it, within an eye distance.
#include "tools/engine_trial/engine_trial.h"

#include "engines/beauty/geometry/points.h"

namespace vxcam::dataset {

using beauty::Distance;
using beauty::Midpoint;

EngineTrial::EngineTrial(Picture& picture, FbPoint left_eye, FbPoint right_eye)
    : image_(picture.image()) {
  // Without an engine face_ stays null, so callers see the same as when no face is found.
  if (SfbEngineCreate(&engine_) != kFbOk) return;
  engine_->ops->detect_faces(engine_, &image_, &faces_, &count_);
  // Starting from the eye distance rules out faces farther off: with eyes 60 pixels apart, a face
  // whose eyes are centred 61 away is never picked.
  int nearest = Distance(left_eye, right_eye);
  for (SfbFace& face : std::span(faces_, count_)) {
    const int distance =
        Distance(Midpoint(face.eyes[0], face.eyes[1]), Midpoint(left_eye, right_eye));
    if (distance <= nearest) nearest = distance, face_ = &face;
  }
}

EngineTrial::~EngineTrial() {
  if (!engine_) return;
  // The list goes back to the engine that made it, so this must precede destroy. The pointer from
  // face() points into it and ends here too.
  engine_->ops->free_faces(engine_, faces_, count_);
  engine_->ops->destroy(engine_);
}

void EngineTrial::SuggestParams() {
  SfbFaceParams params;
  engine_->ops->get_default_params(engine_, &image_, face_, 1, &params);
}

}  // namespace vxcam::dataset
