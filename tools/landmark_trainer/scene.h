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

Scene StageScene(const Studio& studio, size_t index, const Staging& staging,
                 dataset::Random random);

// The face detector's yaw is positive when the nose points left.
constexpr int DetectorYaw(int labelled_yaw) { return labelled_yaw < 0 ? 45 : -45; }

// Eyes, and the mouth that the beautification engine infers from them.
FfdFaceInput FaceFromEyes(dataset::Point left, dataset::Point right);

inline dataset::Point InPixels(Point p) { return {p.x / 1024.f, p.y / 1024.f}; }
inline Point InQ10(dataset::Point p) {
  return {int32_t(std::lround(p.x * kOneQ10)), int32_t(std::lround(p.y * kOneQ10))};
}

}  // namespace vxcam::face::landmarks::training
