/*
 * Compares and averages boxes, turns points by whole degrees and resamples a turned face to
 * upright, all in integers. Every turn rests on FdSinDeg, whose Q16 results are multiplied in 64
 * bits and then rounded or shifted back. Since y grows downward, a positive angle turns clockwise.
 * FdResamplePlane reduces sine and cosine to Q10 and picks one of the two samplers for the whole
 * plane.
 */
#include "engines/face/detector/geometry.h"

#include <cstdlib>

#include "engines/common/trigonometry.h"

namespace vxcam::face {
namespace {

constexpr uint8_t kOutside = 128;

uint8_t SampleNearest(ConstPlane source, int64_t x_q10, int64_t y_q10) {
  // The shift rounds down, so a position just left of the picture becomes -1 and counts as
  // outside; a division would give column 0.
  const int x = int(x_q10 >> 10);
  const int y = int(y_q10 >> 10);
  return source.Contains(x, y) ? source.At(x, y) : kOutside;
}

uint8_t SampleBilinear(ConstPlane source, int64_t x_q10, int64_t y_q10) {
  const int x = int(x_q10 >> 10);
  const int y = int(y_q10 >> 10);
  // The sample reads one pixel further right and down, so the last row and column cannot be a
  // starting point.
  if (x < 1 || y < 1 || x >= source.width - 1 || y >= source.height - 1) return kOutside;
  const int fx = int(x_q10 & (kOneQ10 - 1));
  const int fy = int(y_q10 & (kOneQ10 - 1));
  const int fxy = fx * fy >> 10;
  const uint8_t* above = &source.At(x, y);
  const uint8_t* below = above + source.stride;
  // The four weights add up to 1024, which keeps the result within 255. Halfway both ways, fx = fy
  // = 512 and fxy = 256, so each pixel weighs 256.
  return uint8_t((above[0] * (kOneQ10 - fx - fy + fxy) + above[1] * (fx - fxy) +
                  below[0] * (fy - fxy) + below[1] * fxy) >>
                 10);
}

}  // namespace

bool EdgesWithin(FbRect box, FbRect reference, int share_q10) {
  const int across =
      std::max(std::abs(box.x - reference.x), std::abs(Right(box) - Right(reference)));
  const int down =
      std::max(std::abs(box.y - reference.y), std::abs(Bottom(box) - Bottom(reference)));
  return across < (reference.width * share_q10 >> 10) &&
         down < (reference.height * share_q10 >> 10);
}

FbRect MeanBox(std::span<const FbRect> boxes) {
  const auto mean = [&](int32_t FbRect::*field) {
    int sum = 0;
    for (const FbRect& box : boxes) sum += box.*field;
    // The reciprocal is truncated, so means can come out slightly low: three boxes give the factor
    // 341, and a sum of 3000 becomes 999. An empty span would divide by zero.
    return MulQ10(sum, kOneQ10 / int(boxes.size()));
  };
  return {mean(&FbRect::x), mean(&FbRect::y), mean(&FbRect::width), mean(&FbRect::height)};
}

int FdSinDeg(int degrees) {
  const int angle = NormalizeDegrees(degrees);
  // Folds the angle into the table's 0 ... 90. For 120 the index is 90 - 30 = 60; 210 gives 30,
  // and the sign is then reversed.
  const int sine = FbSin1Q16[90 - std::abs(angle % 180 - 90)];
  return angle < 180 ? sine : -sine;
}

int WrapDegrees(int degrees) {
  const int angle = NormalizeDegrees(degrees);
  return angle > 180 ? angle - 360 : angle;
}

int SnapRoll(int degrees) {
  constexpr int kByPreference[] = {0,  90, 180, -90, 45,   -45,  135, -135,
                                   30, 60, 120, 150, -150, -120, -60, -30};
  const int angle = WrapDegrees(degrees);
  // The first of equal distances wins, so the order of the list settles ties: 15 is as near to 0
  // as to 30 and becomes 0. Wrapping the difference lets -170 find 180.
  return std::ranges::min(kByPreference, {},
                          [&](int roll) { return std::abs(WrapDegrees(roll - angle)); });
}

FbPoint TurnAbout(FbPoint centre, FbPoint point, int degrees) {
  const int64_t cos = FdCosDeg(degrees);
  const int64_t sin = FdSinDeg(degrees);
  const int dx = point.x - centre.x;
  const int dy = point.y - centre.y;
  return {centre.x + int(RoundShift(cos * dx - sin * dy, 16)),
          centre.y + int(RoundShift(sin * dx + cos * dy, 16))};
}

Quadrilateral Quadrilateral::Turned(FbPoint centre, int degrees) const {
  Quadrilateral turned = *this;
  for (FbPoint& corner : turned.corners) corner = TurnAbout(centre, corner, degrees);
  return turned;
}

// The even-odd rule along the point's row.
bool Quadrilateral::Contains(FbPoint point) const {
  bool inside = false;
  FbPoint from = corners.back();
  for (FbPoint to : corners) {
    // Counting only one end as below makes a corner on the row count once, and skips level edges,
    // whose height would be a zero divisor.
    if ((from.y > point.y) != (to.y > point.y)) {
      const int64_t crossing_q10 =
          int64_t{point.y - from.y} * (to.x - from.x) * kOneQ10 / (to.y - from.y);
      inside ^= int64_t{point.x - from.x} * kOneQ10 < crossing_q10;
    }
    from = to;
  }
  return inside;
}

EyeLine FdEyeAngle(FbRect eye_a, FbRect eye_b, int face_width, int roll) {
  if (eye_a.width == 0 || eye_b.width == 0) return {roll, 0};
  const EyeLine line = {FbVectorAngle(Centre(eye_a), Centre(eye_b)),
                        int(FbISqrt(uint32_t(SquaredDistance(Centre(eye_a), Centre(eye_b)))))};
  // For a face 100 wide the eyes must be more than 25 apart.
  const bool plausible =
      std::abs(line.angle - roll) <= kMaxEyeTilt && line.distance > (face_width + 2) / 4;
  return plausible ? line : EyeLine{roll, 0};
}

void FdResamplePlane(ConstPlane source, Plane destination, int degrees, FbPoint origin,
                     FbPoint centre, int step_q10) {
  const int cos = FdCosDeg(degrees) >> 6;
  const int sin = FdSinDeg(degrees) >> 6;
  // Unscaled quarter turns land exactly on pixels, so they are copied, including the border that
  // the bilinear sampler would turn gray.
  const bool on_pixels = step_q10 == kOneQ10 && degrees % 90 == 0;
  for (int j = 0; j < destination.height; ++j) {
    const int64_t v = int64_t{origin.y - centre.y} * kOneQ10 + int64_t{j} * step_q10;
    const int64_t row_x = int64_t{centre.x} * kOneQ10 - (v * sin >> 10);
    const int64_t row_y = int64_t{centre.y} * kOneQ10 + (v * cos >> 10);
    int64_t u = int64_t{origin.x - centre.x} * kOneQ10;
    for (int i = 0; i < destination.width; ++i, u += step_q10) {
      const int64_t x = row_x + (u * cos >> 10);
      const int64_t y = row_y + (u * sin >> 10);
      destination.At(i, j) = on_pixels ? SampleNearest(source, x, y) : SampleBilinear(source, x, y);
    }
  }
}

}  // namespace vxcam::face
