/*
 * Paints soft strokes into a grid of coverage values and turns the grid into bytes. Stroke samples
 * a path of dabs and stamps each one, fading its edge with Ramp and keeping the denser of old and
 * new. Shade can rework the values pixel by pixel, and they are not clamped until Bytes.
 */
#include "tools/makeup_painter/layer.h"

#include <algorithm>
#include <cmath>

namespace vxcam::makeup {

double Ramp(double from, double to, double value) {
  // With `from` above `to` both signs flip and the ramp falls: Ramp(1, 0.5, 0.75) is 0.5. Equal
  // ends would divide by zero.
  const double t = std::clamp((value - from) / (to - from), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

Point Bezier(Point start, Point control, Point end, double t) {
  return (1 - t) * (1 - t) * start + 2 * t * (1 - t) * control + t * t * end;
}

void Layer::Stroke(const std::function<Dab(double)>& dab) {
  constexpr double kDabsPerPixel = 2;
  const Point middle = dab(0.5).centre;
  const double length = std::abs(middle - dab(0).centre) + std::abs(dab(1).centre - middle);
  // The + 1 keeps the divisor below from being zero when the path is a single point.
  const int steps = int(length * kDabsPerPixel) + 1;
  for (int i = 0; i <= steps; ++i) Stamp(dab(double(i) / steps));
}

void Layer::Stamp(const Dab& dab) {
  const double reach = dab.radius + dab.softness;
  const Point low = dab.centre - Point(reach, reach);
  const Point high = dab.centre + Point(reach, reach);
  for (int y = std::max(int(low.imag()), 0); y < height_ && y <= high.imag(); ++y) {
    for (int x = std::max(int(low.real()), 0); x < width_ && x <= high.real(); ++x) {
      const double distance = std::sqrt(std::norm(Point(x, y) - dab.centre));
      double& value = values_[y * width_ + x];
      value = std::max(value, dab.opacity * Ramp(reach, dab.radius - dab.softness, distance));
    }
  }
}

void Layer::Shade(const std::function<double(Point, double)>& shade) {
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      values_[y * width_ + x] = shade(Point(x, y), values_[y * width_ + x]);
    }
  }
}

std::vector<uint8_t> Layer::Bytes(int levels) const {
  std::vector<uint8_t> bytes;
  for (const double value : values_) {
    // With 16 levels, 0.5 becomes level 8 and byte 136. `levels` must be at least 2.
    const int level = int(std::lround(std::clamp(value, 0.0, 1.0) * (levels - 1)));
    bytes.push_back(uint8_t(level * 255 / (levels - 1)));
  }
  return bytes;
}

}  // namespace vxcam::makeup
