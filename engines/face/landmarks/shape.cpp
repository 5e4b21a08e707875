// Measures of a shape, and the way between its fine and its coarse layout.
#include "engines/face/landmarks/shape.h"

#include "engines/face/kit/angle.h"

namespace vxcam::face::landmarks {
namespace {

std::pair<int64_t, int64_t> Sum(std::span<const Point> points) {
  int64_t x = 0, y = 0;
  for (const Point p : points) x += p.x, y += p.y;
  return {x, y};
}

// The fine points that the coarse layout keeps as they are: {coarse, fine}.
constexpr uint8_t kKeptPoints[][2] = {{0, 0},   {2, 3},   {3, 6},   {5, 9},   {6, 12},  {8, 15},
                                      {10, 18}, {12, 21}, {14, 24}, {15, 26}, {16, 30}, {17, 28},
                                      {18, 32}, {19, 34}, {20, 35}, {21, 36}, {22, 38}, {24, 41},
                                      {26, 44}, {27, 46}, {28, 47}, {32, 54}, {36, 61}};

// The coarse points that stand for a fine point and the next: {coarse, fine}.
constexpr uint8_t kMergedPairs[][2] = {{7, 13},  {9, 16},  {11, 19}, {13, 22}, {23, 39}, {25, 42},
                                       {29, 48}, {30, 50}, {31, 52}, {33, 55}, {34, 57}, {35, 59}};

Point Extent(Point a, Point b, Point c) {
  return {std::max({a.x, b.x, c.x}) - std::min({a.x, b.x, c.x}),
          std::max({a.y, b.y, c.y}) - std::min({a.y, b.y, c.y})};
}

void ExpandBrows(const CoarseShape& a, Shape& q) {
  const Point left = Extent(a[0], a[1], a[2]);
  q[1] = a[1] + Point{left.x / 3, left.y / 2};
  q[2] = a[1] + Point{-left.x / 3, left.y / 2};
  q[4] = a[1] + Point{-left.x / 4, -left.y / 2};
  q[5] = a[1] + Point{left.x / 4, -left.y / 2};
  const Point right = Extent(a[3], a[4], a[5]);
  q[7] = a[4] + Point{-right.x / 4, -right.y / 2};
  q[8] = a[4] + Point{right.x / 4, -right.y / 2};
  q[10] = a[4] + Point{right.x / 3, right.y / 2};
  q[11] = a[4] + Point{-right.x / 3, right.y / 2};
}

void ExpandEyes(const CoarseShape& a, Shape& q) {
  const int left = (a[7].x + a[9].x) / 2;
  const int left_inner = a[6].x - left, left_outer = left - a[8].x;
  q[13] = {left + std::min(left_inner / 2, 3 * left_outer / 5), a[7].y};
  q[14] = {left - left_outer / 2, a[7].y};
  q[16] = {left - left_outer / 2, a[9].y};
  q[17] = {left + left_inner / 2, a[9].y};
  const int right = (a[11].x + a[13].x) >> 1;
  const int right_inner = right - a[10].x, right_outer = a[12].x - right;
  q[19] = {right - right_inner / 2, a[11].y};
  q[20] = {right + right_outer / 2, a[11].y};
  q[22] = {right + right_outer / 2, a[13].y};
  q[23] = {right - std::max(right_inner / 2, 3 * right_outer / 5), a[13].y};
}

void ExpandNose(const CoarseShape& a, Shape& q) {
  const int width = a[17].x - a[16].x;
  CentreNoseBridge(q);
  q[27] = a[17] + Point{width / 4, 0};
  q[29] = a[17] + Point{-width / 2, width / 4};
  q[31] = a[16] - Point{width / 4, 0};
}

void ExpandMouth(const CoarseShape& a, Shape& q) {
  q[33] = Midpoint(a[18], a[19]);
  q[37] = Midpoint(a[21], a[22]);
  q[39] = a[23] + (a[22] - a[23]) / 3;
  q[40] = a[24] + (a[23] - a[24]) * 2 / 3;
  q[42] = a[24] - (a[24] - a[25]) * 2 / 3;
  q[43] = a[25] - (a[25] - a[18]) / 3;
  q[45] = {(q[43].x + q[39].x + q[33].x + q[37].x) >> 2,
           (3 * (q[39].y + q[43].y) + 5 * (a[26].y + a[27].y)) >> 4};
}

// From each cheek to the chin, a coarse point splits along the line from the point before it.
void ExpandJaw(const CoarseShape& a, Shape& q) {
  for (int i = 0; i < 3; ++i) {
    const Point right = a[29 + i], right_step = (right - q[47 + 2 * i]) / 3;
    q[48 + 2 * i] = right - right_step;
    q[49 + 2 * i] = right + right_step;
    const Point left = a[35 - i], left_step = (left - q[61 - 2 * i]) / 3;
    q[60 - 2 * i] = left - left_step;
    q[59 - 2 * i] = left + left_step;
  }
}

}  // namespace

Point Centroid(std::span<const Point> points) {
  const auto [x, y] = Sum(points);
  return {int32_t(x / std::ssize(points)), int32_t(y / std::ssize(points))};
}

Point EyeCentre(const Shape& shape, int eye) {
  constexpr int kSixthQ10 = 171;
  const auto [x, y] = Sum(kEye[eye].Of(shape));
  return BoundedPoint(((x >> 4) * kSixthQ10) >> 6, ((y >> 4) * kSixthQ10) >> 6);
}

int32_t EyeLineAngle(const Shape& shape) {
  const Point line = WholePixels(EyeCentre(shape, 1)) - WholePixels(EyeCentre(shape, 0));
  return FfdAtan2(line.y, line.x);
}

CoarseShape FfdReduceShape37(const Shape& shape) {
  CoarseShape coarse;
  for (const auto& [to, from] : kKeptPoints) coarse[to] = shape[from];
  for (const auto& [to, from] : kMergedPairs) coarse[to] = (shape[from] + shape[from + 1]) / 2;
  coarse[1] = (shape[1] + shape[2] + shape[4] + shape[5]) / 4;
  coarse[4] = (shape[7] + shape[8] + shape[10] + shape[11]) / 4;
  return coarse;
}

Shape ExpandShape37(const CoarseShape& coarse) {
  Shape shape;
  for (const auto& [from, to] : kKeptPoints) shape[to] = coarse[from];
  ExpandBrows(coarse, shape);
  ExpandEyes(coarse, shape);
  ExpandNose(coarse, shape);
  ExpandMouth(coarse, shape);
  ExpandJaw(coarse, shape);
  return shape;
}

}  // namespace vxcam::face::landmarks
