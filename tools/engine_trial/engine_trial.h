// One staged face put through the beautification engine, as a host would do it.
#pragma once

#include "examples/picture/picture.h"
#include "vxcam/beauty.h"

namespace vxcam::dataset {

class EngineTrial {
 public:
  // Detects the picture's faces and picks out the one whose true eyes are given.
  EngineTrial(Picture& picture, FbPoint left_eye, FbPoint right_eye);
  EngineTrial(const EngineTrial&) = delete;
  ~EngineTrial();

  // Null when the detector did not find it with two eyes; the calls below need it.
  SfbFace* face() const { return face_; }

  void DetectLandmarks() { engine_->ops->detect_landmarks(engine_, &image_, face_, 1); }
  void SuggestParams();

 private:
  const FbImage image_;
  SfbEngine* engine_ = nullptr;
  SfbFace* faces_ = nullptr;
  int32_t count_ = 0;
  SfbFace* face_ = nullptr;
};

}  // namespace vxcam::dataset
