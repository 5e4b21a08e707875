// The true shape of a staged face, and the description that the landmark kit is given: jittered
// true eyes, or what the beautification engine gives it from its face detector.
#include "tools/landmark_trainer/scene.h"

#include "tools/engine_trial/engine_trial.h"

namespace vxcam::face::landmarks::training {
namespace {

// The eyes spread about their midpoint by `spread`, and the mouth's offset from it by `spread` and
// `drop`.
void Displace(float spread, float drop, FfdFaceInput& input) {
  const auto point = [](FbPoint p) { return dataset::Point{float(p.x), float(p.y)}; };
  const dataset::Point middle = (point(input.eyes[0]) + point(input.eyes[1])) * 0.5f;
  for (FbPoint& eye : input.eyes) eye = Nearest(middle + (point(eye) - middle) * spread);
  input.mouth = Nearest(middle + (point(input.mouth) - middle) * (spread * drop));
}

}  // namespace

Scene StageScene(const Studio& studio, size_t index, const Staging& staging, dataset::Random random,
                 const Starts& starts) {
  dataset::StagedFace staged = studio.Stage(index, staging, random);
  const dataset::LabelledFace& face = staged.labels;
  Scene scene = {std::move(staged.picture)};
  for (int i = 0; i < kLandmarkCount; ++i) scene.truth[i] = InQ10(staged.warp(face.landmarks[i]));

  const auto [left, right] = staged.JitteredEyes(staging.eye_error, random);
  scene.input = FaceFromEyes(left, right);
  // Without a start error no more is drawn, so that the other scenes stay as they were.
  const auto is_one = [](Interval factor) { return factor.low == 1 && factor.high == 1; };
  float spread = 1;
  if (!is_one(starts.eye_spread))
    spread = random.LogUniform(starts.eye_spread.low, starts.eye_spread.high);
  float drop = 1;
  if (starts.long_chance > 0 || !is_one(starts.mouth_drop)) {
    const Interval range = random.Chance(starts.long_chance) ? starts.long_drop : starts.mouth_drop;
    drop = random.LogUniform(range.low, range.high);
  }
  // The detector's views overlap.
  const bool turned = face.view == dataset::View::kFrontal
                          ? std::abs(face.yaw) > 12 && random.Chance(0.1f)
                          : random.Chance(0.6f);
  if (turned) scene.input.mode_weights[0] = DetectorYaw(face.yaw);
  if (random.Chance(starts.detected)) {
    dataset::EngineTrial engine(scene.picture, Nearest(staged.warp(face.LeftEye())),
                                Nearest(staged.warp(face.RightEye())));
    if (const SfbFace* found = engine.face()) {
      scene.input = {.rect = found->rect,
                     .eyes = {found->eyes[0], found->eyes[1]},
                     .mouth = found->mouth,
                     .mode_weights = {found->yaw}};
    }
  }
  if (spread != 1 || drop != 1) Displace(spread, drop, scene.input);
  return scene;
}

FfdFaceInput FaceFromEyes(dataset::Point left, dataset::Point right) {
  constexpr float kMouthDrop = 1142 / 1024.f;  // eye distances
  const dataset::Point line = right - left;
  return {.eyes = {Nearest(left), Nearest(right)},
          .mouth = Nearest((left + right) * 0.5f + dataset::Point{-line.y, line.x} * kMouthDrop)};
}

}  // namespace vxcam::face::landmarks::training
