// Labelled faces drawn into pictures, with what a face detector might say of them.
#pragma once

#include "engines/face/landmarks/shape.h"
#include "tools/dataset/studio.h"

namespace vxcam::face::landmarks::training {

using dataset::Interval;
using dataset::Staging;
using dataset::Studio;

struct Scene {
  Picture picture;
  Shape truth;
  FfdFaceInput input;
};

// How the fits start. A share of them, `detected`, starts from the face detector's eyes and mouth,
// as the beautification engine does, wherever it finds the face with both eyes; the others from
// jittered true eyes. Either may be further off still: the detector can put both eyes on the rims
// of spectacles, a fifth or more too far apart, and the engine then infers the mouth as much too
// low; the mouth is also off by itself, as faces are longer or shorter than the mean. The eyes are
// spread apart, or drawn together, about their midpoint by a factor within `eye_spread`; then, with
// chance `long_chance`, the mouth's drop below that midpoint is scaled by a factor within
// `long_drop`, and otherwise within `mouth_drop`. The factors are drawn evenly on a log scale.
struct Starts {
  float detected = 0;
  Interval eye_spread = {1, 1};
  Interval mouth_drop = {1, 1};
  Interval long_drop = {1, 1};
  float long_chance = 0;
};

Scene StageScene(const Studio& studio, size_t index, const Staging& staging, dataset::Random random,
                 const Starts& starts = {});

// The face detector's yaw is positive when the nose points left.
constexpr int DetectorYaw(int labelled_yaw) { return labelled_yaw < 0 ? 45 : -45; }

// Eyes, and the mouth that the beautification engine infers from them.
FfdFaceInput FaceFromEyes(dataset::Point left, dataset::Point right);

inline dataset::Point InPixels(Point p) { return {p.x / 1024.f, p.y / 1024.f}; }
inline Point InQ10(dataset::Point p) {
  return {int32_t(std::lround(p.x * kOneQ10)), int32_t(std::lround(p.y * kOneQ10))};
}

}  // namespace vxcam::face::landmarks::training
