// Small boosted detectors that give the eye, brow and lip points their last correction.
#pragma once

#include "engines/common/plane.h"
#include "engines/face/landmarks/shape.h"

namespace vxcam::face::landmarks {

// At(x, y) is the sum of the pixels up to and including column x and row y.
using IntegralImage = PlaneView<const uint32_t>;
void Integrate(ConstPlane patch, PlaneView<uint32_t> integral);

enum HaarType : uint8_t { kRightMinusLeft = 1, kBottomMinusTop, kDiagonal, kOuterMinusMiddle };

// Its first pixel is one right of and one below (x, y), which counts from the window's position.
struct HaarFeature {
  uint8_t x, y, width, height;
  uint8_t type;
};

struct HaarResponse {
  int32_t difference;
  int32_t sum;  // 0 when the feature leaves the patch
};
HaarResponse MeasureHaar(IntegralImage integral, int x, int y, HaarFeature feature);

// Votes when difference / sum reaches the Q15 threshold.
struct HaarStump {
  HaarFeature feature;
  int32_t threshold;
  int32_t vote;
};

// A window at (x, y) stands for a point at (x + 5, y + 5).
inline constexpr int kRefinerOffset = 5;

// The points tried start `left` - 1 pixels left of and `up` - 1 above the present one.
struct RefinerRange {
  int32_t left, up, columns, rows;
};

struct Refiner {
  RefinerRange range;
  int32_t bias;
  HaarStump stumps[35];
};

int32_t FfdHaarScore(IntegralImage integral, int x, int y, const Refiner& refiner);

// Moves the point to the score-weighted centre of the best position's neighbourhood.
void FfdRefinePoint(IntegralImage integral, Point& point, const Refiner& refiner);

// The points that have a refiner: first those of the eye pass, then those of the mouth pass.
inline constexpr uint8_t kRefinedPoints[] = {12, 15, 18, 21, 0,  3,  6,  9,  13, 14,
                                             16, 17, 19, 20, 22, 23, 32, 33, 34, 35,
                                             36, 37, 38, 39, 40, 41, 42, 43};
inline constexpr int kRefinerCount = std::size(kRefinedPoints);
inline constexpr Part kEyePass = {0, 16};
inline constexpr Part kMouthPass = {16, 12};
inline constexpr Part kBothPasses = {0, kRefinerCount};
using Refiners = std::array<Refiner, kRefinerCount>;

// No field of a range counts for more than this.
constexpr int MaxRefinerRange(int patch_side) { return patch_side <= 128 ? 6 : 9; }

// Without memory for the integral image, the points stay where they are.
void FfdRefineFeaturePoints(FbHeap* heap, ConstPlane patch, const Refiners& refiners, Part pass,
                            Shape& shape);

}  // namespace vxcam::face::landmarks
