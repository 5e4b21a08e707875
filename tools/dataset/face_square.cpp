// Derives a face's square from its eyes and mouth.
#include "tools/dataset/face_square.h"

#include <numbers>

namespace vxcam::dataset {
namespace {

constexpr float kSidePerEyeDistance = 1.98f;
constexpr float kSidePerEyeToMouth = 1.88f;
constexpr float kYawOfUnusableEyeLine = 45;

float Degrees(Point direction) {
  return std::atan2(direction.y, direction.x) * 180 / std::numbers::pi_v<float>;
}

}  // namespace

TurnedSquare FaceSquare(const LabelledFace& face) {
  const Point eye_line = face.RightEye() - face.LeftEye();
  const Point between_eyes = face.LeftEye() + eye_line * 0.5f;
  const Point to_mouth = face.Mouth() - between_eyes;
  // Falls from 0.6 for a frontal face to 0 at 45 degrees of yaw either way and stays there: at 30
  // degrees it is 0.6 * (1 - 0.44), about 0.33.
  const float trust = 0.6f * std::max(1 - std::pow(face.yaw / kYawOfUnusableEyeLine, 2.f), 0.f);
  // An upright face has its mouth straight below, at 90 degrees, hence the 90 taken off to get a
  // roll of 0.
  return {between_eyes + to_mouth * 0.48f,
          std::lerp(kSidePerEyeToMouth * Length(to_mouth), kSidePerEyeDistance * Length(eye_line),
                    trust),
          std::lerp(Degrees(to_mouth) - 90, Degrees(eye_line), trust)};
}

}  // namespace vxcam::dataset
