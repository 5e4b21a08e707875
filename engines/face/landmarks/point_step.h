// The two ways in which one point moves on its own: a linear step, or a search nearby.
#pragma once

#include "engines/face/landmarks/descriptor.h"

namespace vxcam::face::landmarks {

// A linear function of a descriptor, giving Q10 pixels.
using DescriptorWeights = std::array<int16_t, kDescriptorSize>;

// Estimates how far a point lies from where it belongs.
struct PointRegressor {
  DescriptorWeights x;
  DescriptorWeights y;
};

// Takes the estimate off the point, at most `limit` on each axis.
void RegressPoint(const PointRegressor& regressor, const Descriptor& descriptor, int32_t limit,
                  Point& point);

// Whole pixels to each side of a point.
struct SearchGrid {
  int x_range;  // at most 7
  int y_range;  // at most 3
  int x_step;   // 1 or 2
};

// Moves the point to the lowest response within the lowest 3 x 3 pixels of the grid.
void FfdSearchPoint(ConstPlane patch, Point& point, const DescriptorWeights& weights,
                    SearchGrid grid, DescriptorKernel kernel);

}  // namespace vxcam::face::landmarks
