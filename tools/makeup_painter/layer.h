// A sheet of coverage values, and a soft round brush.
#pragma once

#include <complex>
#include <cstdint>
#include <functional>
#include <vector>

namespace vxcam::makeup {

// x + iy in pixels. As y points down, a product with a positive angle turns clockwise.
using Point = std::complex<double>;

// 0 up to `from`, 1 from `to` on (or the other way round), and an S between.
double Ramp(double from, double to, double value);

Point Bezier(Point start, Point control, Point end, double t);

// The brush at one place. Its edge fades over `softness` pixels on either side of the radius.
struct Dab {
  Point centre;
  double radius;
  double opacity = 1;
  double softness = 1.5;
};

class Layer {
 public:
  Layer(int width, int height) : width_(width), height_(height), values_(size_t(width) * height) {}

  int width() const { return width_; }
  int height() const { return height_; }

  // Drags the brush through dab(0) ... dab(1). Paint does not build up: the densest wins.
  void Stroke(const std::function<Dab(double)>& dab);

  // Replaces every value by shade(position, value).
  void Shade(const std::function<double(Point, double)>& shade);

  // Rounded to `levels` steps of 0 ... 255: the fewer, the better it compresses.
  std::vector<uint8_t> Bytes(int levels) const;

 private:
  void Stamp(const Dab& dab);

  int width_;
  int height_;
  std::vector<double> values_;
};

}  // namespace vxcam::makeup
