// Linear responses to descriptors, and what a point makes of them.
#include "engines/face/landmarks/point_step.h"

namespace vxcam::face::landmarks {
namespace {

constexpr int kMaxColumns = 15;
constexpr int kMaxRows = 7;
constexpr int kWindowSide = 3;
constexpr int32_t kWorstResponse = 1000000;

// 0 marks a position that was not looked at.
using ResponseMap = PlaneView<int32_t>;

int32_t Response(const DescriptorWeights& weights, const Descriptor& descriptor) {
  int32_t sum = 0;
  for (int k = 0; k < kDescriptorSize; ++k) sum += (weights[k] * descriptor[k]) >> 10;
  return sum;
}

// Ties go to the leftmost window, then to the topmost.
FbRect LowestWindow(ResponseMap map, int x_step) {
  FbRect best = {0, 0, kWindowSide, kWindowSide};
  int32_t lowest = kWorstResponse;
  for (int left = 0; left + kWindowSide <= map.width; left += x_step) {
    for (int top = 0; top + kWindowSide <= map.height; ++top) {
      int32_t sum = 0;
      for (int y = top; y < top + kWindowSide; ++y) {
        for (int x = left; x < left + kWindowSide; ++x) sum += map.At(x, y);
      }
      if (sum < lowest) lowest = sum, best.x = left, best.y = top;
    }
  }
  return Intersect(best, map.bounds());
}

}  // namespace

void RegressPoint(const PointRegressor& regressor, const Descriptor& descriptor, int32_t limit,
                  Point& point) {
  point.x -= std::clamp(Response(regressor.x, descriptor), -limit, limit);
  point.y -= std::clamp(Response(regressor.y, descriptor), -limit, limit);
}

void FfdSearchPoint(ConstPlane patch, Point& point, const DescriptorWeights& weights,
                    SearchGrid grid, DescriptorKernel kernel) {
  const Point corner = point - Point{grid.x_range, grid.y_range} * kOneQ10;
  const auto position = [corner](int x, int y) { return corner + Point{x, y} * kOneQ10; };

  int32_t responses[kMaxColumns * kMaxRows] = {};
  const ResponseMap map(responses, 2 * grid.x_range + 1, 2 * grid.y_range + 1);
  for (int y = 0; y < map.height; ++y) {
    for (int x = 0; x < map.width; x += grid.x_step)
      map.At(x, y) = Response(weights, DescribePoint(patch, position(x, y), kernel));
  }

  const FbRect window = LowestWindow(map, grid.x_step);
  int32_t lowest = kWorstResponse;
  for (int x = window.x; x < Right(window); ++x) {
    for (int y = window.y; y < Bottom(window); ++y) {
      if (map.At(x, y) != 0 && map.At(x, y) < lowest) lowest = map.At(x, y), point = position(x, y);
    }
  }
}

}  // namespace vxcam::face::landmarks
