// Drift correction and the filter against jitter.
#include "engines/face/landmarks/tracking.h"

#include <cstdlib>

#include "engines/face/kit/angle.h"

namespace vxcam::face::landmarks {
namespace {

constexpr int kNominalWidth = 640;
constexpr int kJitter = 2 * kOneQ10;

struct Motion {
  int64_t size;  // the points' mean way, weighted by the image's width
  // +1 or -1 when all points go that way on the axis (none counts as -1), else 0.
  int x_direction;
  int y_direction;
};

class MotionFilter {
 public:
  MotionFilter(Shape& shape, const Shape& previous, int image_width)
      : shape_(shape), previous_(previous), image_width_(image_width) {}

  void SteadyEyes() {
    const Motion left = SteadyEye(kEye[0]), right = SteadyEye(kEye[1]);
    // Eyes move together: of two that disagree, the faster is wrong.
    const Part faster = left.size >= right.size ? kEye[0] : kEye[1];
    if (left.x_direction * right.x_direction < 0) Restore(faster);
    // Vertically, two eyes of equal size that disagree are both left alone; horizontally, a tie
    // puts back the first eye.
    if (left.y_direction * right.y_direction < 0 && left.size != right.size) Restore(faster);

    // Measured afresh, because the steps above may have put an eye back. Such an eye now measures
    // 0, and the test for other > 0 keeps it from condemning its neighbour.
    const int64_t sizes[] = {Measure(kEye[0]).size, Measure(kEye[1]).size};
    for (const int eye : {0, 1}) {
      const int64_t own = sizes[eye], other = sizes[1 - eye];
      // An eye that moves far more than a nearly still one is put back: 5 pixels against 2 is
      // taken back, 5 against 3 is kept.
      if (own > 2 * other && own > kJitter && other > 0 && other < 2 * kJitter) Restore(kEye[eye]);
    }
  }

  // Up to `ceiling`, a motion must be coherent to be believed.
  Motion SteadyPart(Part part, int64_t ceiling) {
    const Motion motion = Measure(part);
    if (motion.size < kJitter) {
      Restore(part);
    } else if (motion.size <= ceiling) {
      // Only the axis on which the points disagree is taken back; a coherent motion along the
      // other axis stays.
      if (motion.x_direction == 0) Restore(part, &Point::x);
      if (motion.y_direction == 0) Restore(part, &Point::y);
    }
    // This is the motion as measured before anything was put back, so callers can still tell how
    // far the part had moved.
    return motion;
  }

  void RestoreBelow(Part part, int64_t size) {
    if (Measure(part).size < size) Restore(part);
  }

  int64_t Ceiling(int nominal_pixels) const {
    // The division comes before the scaling to Q10, so the ceiling is a whole number of pixels: 7
    // at a width of 480 gives 5, not 5.25.
    return nominal_pixels * image_width_ / kNominalWidth * kOneQ10;
  }

 private:
  Motion Measure(Part part) const {
    int64_t way = 0;
    int rightward = 0, downward = 0;
    for (int i = part.first; i < part.first + part.count; ++i) {
      const Point step = shape_[i] - previous_[i];
      way += Length(step);
      rightward += step.x > 0;
      downward += step.y > 0;
    }
    const auto direction = [&](int forward) { return (forward == part.count) - (forward == 0); };
    // The mean length is scaled by the width over 640, so at 1280 a mean way of one pixel counts
    // as two.
    return {image_width_ * way / (kNominalWidth * part.count), direction(rightward),
            direction(downward)};
  }

  Motion SteadyEye(Part eye) {
    const int64_t ceiling = Ceiling(7);
    const Motion motion = SteadyPart(eye, ceiling);
    if (motion.size < kJitter) return {motion.size, 1, 1};
    const bool is_coherent = motion.x_direction != 0 && motion.y_direction != 0;
    // Slow motions of an eye are dropped even when coherent. At a width of 1280 the quarter is
    // 3584, above kJitter's 2048; at 640 it is 1792, and the test before has already returned.
    if (is_coherent && motion.size <= ceiling / 4) Restore(eye);
    return motion;
  }

  void Restore(Part part, int32_t Point::*axis) {
    for (int i = part.first; i < part.first + part.count; ++i) shape_[i].*axis = previous_[i].*axis;
  }
  void Restore(Part part) { std::ranges::copy(part.Of(previous_), part.Of(shape_).begin()); }

  Shape& shape_;
  const Shape& previous_;
  const int64_t image_width_;
};

// The eyes of a head that is rolling do move apart.
bool IsRolling(const FfdFaceCache& cache) {
  const int change = std::abs(EyeLineAngle(cache.shape) - cache.angle);
  // A difference close to a full turn is a small one across the wrap of the angle, so both ends of
  // the range are excluded.
  return change >= kAngleUnitsPerDegree && change <= kFullTurn - kAngleUnitsPerDegree &&
         cache.value1 < 15;
}

}  // namespace

bool FollowEyes(FfdFace& face, int image_width, int image_height) {
  Shape& shape = face.cache.shape;
  Point drift = {};  // of both eyes together, in whole pixels
  for (const int eye : {0, 1})
    drift += GivenPixel(face.description.eyes[eye]) - WholePixels(EyeCentre(shape, eye));

  const auto exceeds = [](int both, int shift, int side) {
    // The halved sum is the mean drift of the two eyes. With a shift of 10 and a width of 640, 7
    // pixels give 11 and pass, while 6 give 9 and do not.
    return (int64_t{std::abs(both >> 1)} << shift) / side > 10;
  };
  // Drift on both axes at once needs only half of what either needs alone: at 640 by 480, 4 pixels
  // across and 6 down are enough.
  const bool diagonal = exceeds(drift.x, 11, image_width) && exceeds(drift.y, 10, image_height);
  const bool along_x = diagonal || exceeds(drift.x, 10, image_width);
  const bool along_y = diagonal || (!along_x && exceeds(drift.y, 9, image_height));
  // The drift sums two eyes, so half of kOneQ10 turns it into their mean in Q10 without losing the
  // half pixel.
  const int64_t x = along_x ? int64_t{drift.x} * (kOneQ10 / 2) : 0;
  const int64_t y = along_y ? int64_t{drift.y} * (kOneQ10 / 2) : 0;
  for (Point& p : shape) p = BoundedPoint(p.x + x, p.y + y);
  return along_x || along_y;
}

void SteadyShape(FfdFaceCache& cache, const Shape& previous, int image_width) {
  if (!IsTracked(cache)) {
    cache.shape = previous;
    return;
  }
  MotionFilter filter(cache.shape, previous, image_width);
  if (!IsRolling(cache)) filter.SteadyEyes();
  for (const Part brow : kBrow) filter.SteadyPart(brow, filter.Ceiling(8));
  // The bridge is centred again only when the nose has moved by kJitter or more; below that, the
  // whole nose is back at its previous place.
  if (filter.SteadyPart(kNose, filter.Ceiling(4)).size >= kJitter) CentreNoseBridge(cache.shape);
  // For the mouth and jaw only the size counts, not the direction, so lips that part in opposite
  // ways keep their motion.
  filter.RestoreBelow(kMouth, kJitter);
  filter.RestoreBelow(kJaw, 3 * kOneQ10);
}

}  // namespace vxcam::face::landmarks
