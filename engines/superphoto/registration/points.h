// Points of an image, and pairs of them in two images.
#pragma once

#include <cstdlib>
#include <span>

#include "engines/common/numeric.h"
#include "engines/superphoto/runtime/transform.h"
#include "vxcam/superphoto_motion.h"

namespace vxcam::superphoto {

// The most that the tracker follows.
inline constexpr int kMaxPoints = 1000;

struct ImagePoint {
  ImagePoint operator+(ImagePoint other) const { return {x + other.x, y + other.y}; }
  ImagePoint operator-(ImagePoint other) const { return {x - other.x, y - other.y}; }
  ImagePoint operator*(float factor) const { return {x * factor, y * factor}; }
  // Compares exactly, without a tolerance, so a point with a NaN coordinate does not even equal
  // itself.
  bool operator==(const ImagePoint&) const = default;

  float SquaredLength() const { return x * x + y * y; }
  float Length() const { return std::sqrt(SquaredLength()); }

  float x;
  float y;
};

using Points = std::span<const ImagePoint>;

// Reads the first two rows of the matrix and does not divide by the third, so it suits affine
// motions, not perspective ones.
inline ImagePoint MapPoint(const Transform& m, ImagePoint p) {
  return {m[0] * p.x + m[1] * p.y + m[2], m[3] * p.x + m[4] * p.y + m[5]};
}

using _VDMatch = _VDFeatureMatch;
using Matches = std::span<const _VDMatch>;

inline _VDMatch MatchOf(ImagePoint from, ImagePoint to) { return {from.x, from.y, to.x, to.y}; }
inline ImagePoint SourceOf(const _VDMatch& match) { return {match.x1, match.y1}; }
inline ImagePoint TargetOf(const _VDMatch& match) { return {match.x2, match.y2}; }
inline ImagePoint FlowOf(const _VDMatch& match) { return TargetOf(match) - SourceOf(match); }

// From a C caller's arguments.
inline Matches MatchList(const _VDMatch* matches, int count) {
  // A null pointer or a count of zero or less becomes an empty list, over which loops simply do
  // nothing.
  return matches && count > 0 ? Matches(matches, count) : Matches();
}

// The matches that start within a city-block distance of a centre, counted in whole pixels.
struct MatchRegion {
  static constexpr int kEverywhere = 100000;

  bool Contains(const _VDMatch& match) const {
    // Each offset is limited to the int range and then widened, so the sum of two huge offsets
    // cannot overflow.
    const auto whole = [](float offset) { return int64_t{SaturateCast(std::abs(offset))}; };
    // The comparison is strict: a start 3 across and 4 down from the centre lies at distance 7,
    // inside a radius of 8 but outside one of 7. A radius of 0 holds nothing.
    return whole(match.x1 - float(x)) + whole(match.y1 - float(y)) < radius;
  }
  MatchRegion WithRadius(int other) const { return {x, y, other}; }

  int x = 0;
  int y = 0;
  int radius = kEverywhere;
};

enum class Crossing { kApart = 0, kCross = 1, kCollinear = 2 };

// How the segments p1-p2 and q1-q2 meet. Touching counts as crossing.
inline Crossing vdSegmentsIntersect(ImagePoint p1, ImagePoint p2, ImagePoint q1, ImagePoint q2) {
  const auto on_one_side = [](ImagePoint a, ImagePoint b, ImagePoint first, ImagePoint second) {
    const auto side = [&](ImagePoint p) {
      // The sign tells on which side of the line a-b the point lies, and 0 that it is on the line.
      // For a (0, 0), b (4, 0) and p (1, 2) it is -4 * 2 = -8.
      return (a.y * b.x - b.y * a.x) + (b.y - a.y) * p.x + (a.x - b.x) * p.y;
    };
    // Both signs must be strict, so an end that lies exactly on the other line does not count as
    // being on one side. This is what makes touching a crossing.
    return (side(first) > 0 && side(second) > 0) || (side(first) < 0 && side(second) < 0);
  };
  // Both tests are needed, since one segment may straddle the line through the other and still
  // pass beyond its ends.
  if (on_one_side(p1, p2, q1, q2) || on_one_side(q1, q2, p1, p2)) return Crossing::kApart;
  // Parallel segments that get this far lie on one line. They need not overlap: (0, 0)-(1, 0) and
  // (5, 0)-(6, 0) are collinear too.
  const bool parallel = (p2.y - p1.y) * (q1.x - q2.x) == (p1.x - p2.x) * (q2.y - q1.y);
  return parallel ? Crossing::kCollinear : Crossing::kCross;
}

}  // namespace vxcam::superphoto
