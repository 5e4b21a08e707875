// Labelled faces drawn into pictures, with what a face detector might say of them.
#pragma once

#include <vector>

#include "engines/face/landmarks/shape.h"
#include "tools/dataset/dataset.h"
#include "tools/dataset/random.h"

namespace vxcam::face::landmarks::training {

struct Interval {
  float low;
  float high;
};

struct Staging {
  Interval eye_distance;  // pixels
  float max_roll;         // degrees
  float max_stretch;      // by which a face is made longer or shorter
  // Each reported eye lies anywhere within this many eye distances of the true one.
  Interval eye_error;
  bool any_way_up = false;  // adds quarter turns to the roll
};

struct Scene {
  Picture picture;
  Shape truth;
  FfdFaceInput input;
};

// The frontal and half-profile faces of one split, each also mirrored.
class Studio {
 public:
  Studio(const std::string& data_folder, dataset::Split split, bool frontal_only);

  size_t face_count() const { return faces_.size(); }
  const dataset::LabelledFace& labels(size_t index) const { return faces_[index]; }

  // `index` wraps around.
  Scene Stage(size_t index, const Staging& staging, dataset::Random random) const;

 private:
  std::vector<dataset::LabelledFace> faces_;  // each photograph's, then its mirror image's
  std::vector<Picture> photographs_;
  std::vector<Picture> backgrounds_;
};

// The face detector's yaw is positive when the nose points left.
constexpr int DetectorYaw(int labelled_yaw) { return labelled_yaw < 0 ? 45 : -45; }

// Eyes, and the mouth that the beautification engine infers from them.
FfdFaceInput FaceFromEyes(dataset::Point left, dataset::Point right);

inline dataset::Point InPixels(Point p) { return {p.x / 1024.f, p.y / 1024.f}; }
inline Point InQ10(dataset::Point p) {
  return {int32_t(std::lround(p.x * kOneQ10)), int32_t(std::lround(p.y * kOneQ10))};
}

}  // namespace vxcam::face::landmarks::training
