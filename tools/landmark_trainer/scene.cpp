// The true shape of a staged face, and the description that the landmark kit is given.
#include "tools/landmark_trainer/scene.h"

namespace vxcam::face::landmarks::training {

Scene StageScene(const Studio& studio, size_t index, const Staging& staging,
                 dataset::Random random) {
  dataset::StagedFace staged = studio.Stage(index, staging, random);
  const dataset::LabelledFace& face = staged.labels;
  Scene scene = {std::move(staged.picture)};
  for (int i = 0; i < kLandmarkCount; ++i) scene.truth[i] = InQ10(staged.warp(face.landmarks[i]));

  const auto [left, right] = staged.JitteredEyes(staging.eye_error, random);
  scene.input = FaceFromEyes(left, right);
  // The detector's views overlap.
  const bool turned = face.view == dataset::View::kFrontal
                          ? std::abs(face.yaw) > 12 && random.Chance(0.1f)
                          : random.Chance(0.6f);
  if (turned) scene.input.mode_weights[0] = DetectorYaw(face.yaw);
  return scene;
}

FfdFaceInput FaceFromEyes(dataset::Point left, dataset::Point right) {
  constexpr float kMouthDrop = 1142 / 1024.f;  // eye distances
  const dataset::Point line = right - left;
  return {.eyes = {Nearest(left), Nearest(right)},
          .mouth = Nearest((left + right) * 0.5f + dataset::Point{-line.y, line.x} * kMouthDrop)};
}

}  // namespace vxcam::face::landmarks::training
