// Affine maps and bilinear resampling.
#include "tools/dataset/warp.h"

#include <numbers>

namespace vxcam::dataset {
namespace {

float Bilinear(ConstPlane source, Point p) {
  // Stops just short of the last column, so that the right and lower neighbours exist: at a width
  // of 100, x is at most 98.999 and columns 98 and 99 are read. The source must be at least 2
  // pixels wide and high.
  const float x = std::clamp(p.x, 0.f, source.width - 1.001f);
  const float y = std::clamp(p.y, 0.f, source.height - 1.001f);
  const int column = int(x), row = int(y);
  const uint8_t* top = &source.At(column, row);
  const uint8_t* bottom = top + source.stride;
  const float upper = top[0] + (x - column) * (top[1] - top[0]);
  const float lower = bottom[0] + (x - column) * (bottom[1] - bottom[0]);
  return upper + (y - row) * (lower - upper);
}

bool Covers(ConstPlane source, Point p) {
  return p.x >= -0.5f && p.y >= -0.5f && p.x <= source.width - 0.5f && p.y <= source.height - 0.5f;
}

}  // namespace

Warp Warp::Similarity(Point from, Point to, float scale, float degrees, bool mirrored) {
  const float radians = degrees * std::numbers::pi_v<float> / 180;
  const float cosine = scale * std::cos(radians), sine = scale * std::sin(radians);
  Warp warp = {Point{cosine, sine} * (mirrored ? -1 : 1), {-sine, cosine}, {}};
  // The offset is still zero here, so warp(from) is only the scaled and turned point; the
  // difference is what takes it to `to`.
  warp.offset = to - warp(from);
  return warp;
}

// Needs axes that are not parallel and not zero, or the determinant it divides by is 0.
Warp Warp::Inverse() const {
  const float reciprocal = 1 / (x_axis.x * y_axis.y - x_axis.y * y_axis.x);
  Warp inverse = {
      Point{y_axis.y, -x_axis.y} * reciprocal, Point{-y_axis.x, x_axis.x} * reciprocal, {}};
  inverse.offset = inverse(offset) * -1;
  return inverse;
}

Warp Warp::Then(const Warp& next) const {
  // Axes are directions and must not pick up the offset of the next warp; this warp's offset is a
  // point and does.
  const Warp linear = {next.x_axis, next.y_axis, {}};
  return {linear(x_axis), linear(y_axis), next(offset)};
}

void DrawWarped(ConstPlane source, const Warp& warp, Plane target, Sampling sampling) {
  const Warp back = warp.Inverse();
  // The scale of the inverse is the number of source pixels per target pixel. Shrinking to a third
  // gives 3 by 3 taps, a scale of 1.4 gives 2 by 2, and 1.3 still gives one.
  const int taps = sampling == Sampling::kArea ? std::max(int(back.scale() + 0.6f), 1) : 1;
  const Point across = back.x_axis * (1.f / taps), down = back.y_axis * (1.f / taps);
  const Point to_first_tap = (across + down) * ((1 - taps) / 2.f);
  const float tap_weight = 1.f / (taps * taps);
  for (int y = 0; y < target.height; ++y) {
    for (int x = 0; x < target.width; ++x) {
      const Point centre = back({float(x), float(y)});
      // Only the centre decides; taps that fall outside are clamped to the edge by Bilinear.
      if (!Covers(source, centre)) continue;
      float sum = 0;
      for (int j = 0; j < taps; ++j) {
        for (int i = 0; i < taps; ++i)
          sum += Bilinear(source, centre + to_first_tap + across * i + down * j);
      }
      target.At(x, y) = uint8_t(sum * tap_weight + 0.5f);
    }
  }
}

}  // namespace vxcam::dataset
