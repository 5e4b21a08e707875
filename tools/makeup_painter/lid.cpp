/*
 * Samples an eyelid's rim into 65 points and answers where it runs. The constructor draws the
 * curve through four contour points. OnRim interpolates between samples by index, At adds a lift
 * square to the rim, and HeightAt finds y from x.
 */
#include "tools/makeup_painter/lid.h"

#include <algorithm>

#include "engines/beauty/geometry/catmull_rom.h"

namespace vxcam::makeup {

// The library's own curve, so that the drawing follows the mesh.
Lid::Lid(const beauty::Canvas& canvas, Side side) : side_(side) {
  constexpr int kSubpixels = 256;
  constexpr beauty::EyeSlots kEye = beauty::SlotsOf(beauty::Eye::kLeft);
  const beauty::Landmarks contours = beauty::ContoursOf(canvas);
  std::array<FbPoint, 4> controls;
  for (int i = 0; i < 4; ++i) {
    const FbPoint point = contours[(side == kUpper ? kEye.upper_lid : kEye.lower_lid)[i]];
    controls[i] = {point.x * kSubpixels, point.y * kSubpixels};
  }
  std::array<FbPoint, 65> fine;
  // The curve call fills only the 63 points between the ends.
  fine.front() = controls.front();
  fine.back() = controls.back();
  beauty::FbCatmullRomPoints(controls, std::span(fine).subspan(1, fine.size() - 2));
  for (const auto [x, y] : fine) points_.push_back(Point(x, y) / double{kSubpixels});
}

Point Lid::OnRim(double t) const {
  const int last = int(points_.size()) - 1;
  const double position = std::clamp(t, 0.0, 1.0) * last;
  // At t = 1 this gives segment 63 with fraction 1, so nothing past the last point is read.
  const int i = std::min(int(position), last - 1);
  return points_[i] + (position - i) * (points_[i + 1] - points_[i]);
}

Point Lid::At(double t, double lift) const {
  const Point along = OnRim(t + 0.1) - OnRim(t - 0.1);
  // Multiplying by i turns the tangent a quarter: where the rim runs right, the upper lid's -1
  // lifts toward smaller y.
  return OnRim(t) + Point(0, int{side_} * lift) * along / std::abs(along);
}

double Lid::HeightAt(double x) const {
  // Relies on x rising along the points; the segment found then has a width above zero to divide
  // by.
  const auto next = std::ranges::find_if(points_, [x](Point point) { return point.real() > x; });
  if (next == points_.begin()) return points_.front().imag();
  if (next == points_.end()) return points_.back().imag();
  const Point span = next[0] - next[-1];
  return next[-1].imag() + span.imag() * (x - next[-1].real()) / span.real();
}

}  // namespace vxcam::makeup
