// Mirroring, scaling and turning the labelled photographs, and jittering their eyes.
#include "tools/landmark_trainer/scene.h"

#include <numbers>

#include "tools/landmark_trainer/least_squares.h"

namespace vxcam::face::landmarks::training {
namespace {

using dataset::LabelledFace;
using dataset::Luma;
using dataset::Random;
using dataset::Warp;

constexpr uint8_t kMirroredPoint[kLandmarkCount] = {
    6,  11, 10, 9,  8,  7,  0,  5,  4,  3,  2,  1,                // brows
    18, 23, 22, 21, 20, 19, 12, 17, 16, 15, 14, 13,               // eyes
    26, 25, 24, 31, 30, 29, 28, 27,                               // nose
    38, 37, 36, 35, 34, 33, 32, 43, 42, 41, 40, 39, 44, 45, 46,   // mouth
    61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47};  // jaw

LabelledFace Mirrored(const LabelledFace& face, int width) {
  LabelledFace mirrored = face;
  mirrored.yaw = -face.yaw;
  for (int i = 0; i < kLandmarkCount; ++i) {
    const dataset::Point p = face.landmarks[kMirroredPoint[i]];
    mirrored.landmarks[i] = {width - 1 - p.x, p.y};
  }
  return mirrored;
}

void Tile(ConstPlane tile, Plane target, Random& random) {
  const int shift = random.Below(tile.height);
  for (int y = 0; y < target.height; ++y) {
    for (int x = 0; x < target.width; x += tile.width) {
      std::copy_n(tile.Row((y + shift) % tile.height), std::min(tile.width, target.width - x),
                  target.Row(y) + x);
    }
  }
}

// The crops end close to the jaw. They fade into the background over a random distance, so that a
// model finds neither an edge nor streaks there to go by.
void DrawFace(ConstPlane photograph, bool mirrored, const Warp& warp, Plane target,
              Random& random) {
  const int fade = 4 + random.Below(20);
  const Warp to_target = Warp{.offset = {float(-fade), float(-fade)}}.Then(warp);
  Picture padded(photograph.width + 2 * fade, photograph.height + 2 * fade);
  DrawWarped(target, to_target.Inverse(), Luma(padded), dataset::Sampling::kPoint);
  for (int y = -fade; y < photograph.height + fade; ++y) {
    for (int x = -fade; x < photograph.width + fade; ++x) {
      const int beyond = std::max({0, -x, -y, x + 1 - photograph.width, y + 1 - photograph.height});
      const int own = photograph.ClampedAt(mirrored ? photograph.width - 1 - x : x, y);
      uint8_t& pixel = Luma(padded).At(x + fade, y + fade);
      pixel = uint8_t(own + (pixel - own) * beyond / fade);
    }
  }
  DrawWarped(Luma(padded), to_target, target);
}

dataset::Point WithinDisc(float radius, Random& random) {
  const float distance = radius * std::sqrt(random.Uniform(0, 1));
  const float angle = random.Within(std::numbers::pi_v<float>);
  return {distance * std::cos(angle), distance * std::sin(angle)};
}

FbPoint Nearest(dataset::Point p) { return {int32_t(std::lround(p.x)), int32_t(std::lround(p.y))}; }

}  // namespace

Studio::Studio(const std::string& data_folder, dataset::Split split, bool frontal_only) {
  std::vector<LabelledFace> faces = ReadFaces(data_folder, split);
  const auto last_view = frontal_only ? dataset::View::kFrontal : dataset::View::kHalfProfile;
  std::erase_if(faces, [&](const LabelledFace& face) { return face.view > last_view; });
  photographs_.resize(faces.size());
  ForEach(faces.size(),
          [&](size_t i) { photographs_[i] = dataset::LoadPhotograph(faces[i].path); });
  for (size_t i = 0; i < faces.size(); ++i) {
    faces_.push_back(faces[i]);
    faces_.push_back(Mirrored(faces[i], photographs_[i].width));
  }
  for (const std::string& path : ListFaceFreePhotographs(data_folder, split))
    backgrounds_.push_back(dataset::LoadPhotograph(path));
}

Scene Studio::Stage(size_t index, const Staging& staging, Random random) const {
  constexpr float kSceneInEyeDistances = 5.6f;
  index %= faces_.size();
  const LabelledFace& face = faces_[index];
  const float eye_distance = random.LogUniform(staging.eye_distance.low, staging.eye_distance.high);
  const int side = int(eye_distance * kSceneInEyeDistances) & ~1;
  const Warp stretch = {.y_axis = {0, 1 + random.Within(staging.max_stretch)}};
  const dataset::Point centre = {side / 2 + random.Within(1), side / 2 + random.Within(1)};
  const float roll =
      random.Within(staging.max_roll) + (staging.any_way_up ? index / 2 % 4 * 90 : 0);
  const Warp warp =
      stretch.Then(Warp::Similarity(stretch(face.Mean(0, kLandmarkCount)), centre,
                                    eye_distance / Length(face.RightEye() - face.LeftEye()), roll));

  Scene scene = {Picture(side, side)};
  Tile(Luma(backgrounds_[random.Below(backgrounds_.size())]), Luma(scene.picture), random);
  DrawFace(Luma(photographs_[index / 2]), index % 2, warp, Luma(scene.picture), random);
  for (int i = 0; i < kLandmarkCount; ++i) scene.truth[i] = InQ10(warp(face.landmarks[i]));

  const float error = eye_distance * random.Uniform(staging.eye_error.low, staging.eye_error.high);
  const dataset::Point left = warp(face.LeftEye()) + WithinDisc(error, random);
  const dataset::Point right = warp(face.RightEye()) + WithinDisc(error, random);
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
