// Integer geometry of face boxes: shares, overlaps and turns. Angles are whole degrees, clockwise.
#pragma once

#include <array>
#include <span>

#include "engines/common/numeric.h"
#include "engines/common/plane.h"
#include "engines/common/point.h"

namespace vxcam::face {

constexpr int MulQ10(int64_t value, int factor_q10) {
  return int(RoundShift(value * factor_q10, 10));
}

inline int64_t FdOverlapArea(FbRect a, FbRect b) { return Area(Intersect(a, b)); }

// A box that starts no further up or left than the corner of `bounds`, keeping its size, and then
// ends before the last row and column.
constexpr FbRect FitBox(FbRect box, FbRect bounds) {
  const int x = std::max(box.x, 0);
  const int y = std::max(box.y, 0);
  return {x, y, std::clamp(bounds.width - 1 - x, 0, box.width),
          std::clamp(bounds.height - 1 - y, 0, box.height)};
}

// True when each edge of `box` is nearer to that of `reference` than a share of the latter's size.
bool EdgesWithin(FbRect box, FbRect reference, int share_q10);

// Field by field, of at least one box.
FbRect MeanBox(std::span<const FbRect> boxes);

// Q16, for any angle.
int FdSinDeg(int degrees);
inline int FdCosDeg(int degrees) { return FdSinDeg(degrees + 90); }

// The same direction in -179 ... 180.
int WrapDegrees(int degrees);

// The nearest roll that has a model.
int SnapRoll(int degrees);

FbPoint TurnAbout(FbPoint centre, FbPoint point, int degrees);

struct Quadrilateral {
  Quadrilateral Turned(FbPoint centre, int degrees) const;
  bool Contains(FbPoint point) const;

  std::array<FbPoint, 4> corners;  // in order around it
};

inline constexpr int kMaxEyeTilt = 20;  // degrees between the eye line and the roll

struct EyeLine {
  int angle;
  int distance;  // 0: the eyes give no angle
};

// The line from eye A to eye B if it is plausible for a face of this width and roll, else the roll.
EyeLine FdEyeAngle(FbRect eye_a, FbRect eye_b, int face_width, int roll);

// Fills `destination` from a grid that starts at `origin`, advances by `step_q10` source pixels
// and is turned about `centre`: a face of that roll comes out upright. Outside the source is gray.
void FdResamplePlane(ConstPlane source, Plane destination, int degrees, FbPoint origin,
                     FbPoint centre, int step_q10);

}  // namespace vxcam::face
