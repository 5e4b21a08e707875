// What each of the detector's models is trained on, and how it is calibrated.
#pragma once

#include <algorithm>
#include <span>

namespace vxcam::face::training {

enum class Subject { kFace, kEye };

template <typename T>
struct Range {
  T low;
  T high;
};

// How far a window may miss its subject and still count as a hit.
struct Jitter {
  float Reach(float side) const { return std::max(pixels, share * side); }

  float pixels;  // sideways and up: this, or `share` of the side if that is more
  float share;
  Range<float> size;  // of the subject, in windows
  float degrees;
};

struct Recipe {
  const char* file;    // without folder and extension
  const char* symbol;  // kSymbolModel

  // Shape.
  int window_size = 22;
  int rectangle_learners = 100;
  int census_learners = 60;
  bool two_orders = true;

  // Samples.
  Subject subject = Subject::kFace;
  float roll = 0;
  Range<int> yaw = {0, 30};  // magnitude, as labelled
  int view = 0;              // the yaw that the detector calls it: 0, 45 or 90
  float side_offset = 0;     // share of the side by which a profile's features lie left of centre
  Range<float> side = {22, 67};  // window, pixels
  // The scan goes from large to small and keeps its first hit, so a face model is taught windows
  // that are rather too small than too large.
  Jitter jitter = {1.2f, 0.03f, {0.99f, 1.22f}, 15};
  float point_sampled = 0.15f;       // the share drawn as the detector draws its own patches
  float negatives_on_faces = 0.25f;  // the share cut from faces
  int positives = 80'000;

  // Calibration, on fresh positives: the share that reaches the last threshold, and the score of
  // the median one.
  float recall = 0.99f;
  float median_score = 100;
};

std::span<const Recipe> Recipes();

}  // namespace vxcam::face::training
