// Labelled faces drawn into pictures without other faces.
#pragma once

#include <vector>

#include "tools/dataset/dataset.h"
#include "tools/dataset/random.h"

namespace vxcam::dataset {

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
  bool in_colour = false;
  float mean_roll = 0;
  float side = 5.6f;  // of the picture, in eye distances
};

struct StagedFace {
  // Left and right, as a face detector might report them.
  std::array<Point, 2> JitteredEyes(Interval error, Random& random) const;

  Picture picture;
  const LabelledFace& labels;
  Warp warp;  // from the labels to the picture
  float eye_distance;
};

// The frontal and half-profile faces of one split, each also mirrored.
class Studio {
 public:
  Studio(const std::string& data_folder, Split split, bool frontal_only);

  size_t face_count() const { return faces_.size(); }
  const LabelledFace& labels(size_t index) const { return faces_[index]; }

  // `index` wraps around.
  StagedFace Stage(size_t index, const Staging& staging, Random& random) const;

 private:
  std::vector<LabelledFace> faces_;  // each photograph's, then its mirror image's
  std::vector<Picture> photographs_;
  std::vector<Picture> backgrounds_;
};

inline FbPoint Nearest(Point p) { return {int32_t(std::lround(p.x)), int32_t(std::lround(p.y))}; }

}  // namespace vxcam::dataset
