// Working rectangles derived from a face's rectangle and eyes. Angles may have any value. A
// rectangle that starts beyond the right or lower edge comes back with a size of 0 or less.
#pragma once

#include <optional>

#include "engines/common/plane.h"
#include "vxcam/beauty.h"

namespace vxcam::beauty {

constexpr bool FbRectInsideRect(FbRect inner, FbRect outer) {
  return inner.x >= outer.x && inner.y >= outer.y && Right(inner) <= Right(outer) &&
         Bottom(inner) <= Bottom(outer);
}

// By these amounts in all, half of each before it.
constexpr FbRect Widen(FbRect rect, int more_width, int more_height) {
  return {rect.x - more_width / 2, rect.y - more_height / 2, rect.width + more_width,
          rect.height + more_height};
}

constexpr FbRect CentredOn(FbPoint centre, int width, int height) {
  return Widen({centre.x, centre.y, 0, 0}, width, height);
}

// Every field, truncated.
constexpr FbRect Divide(FbRect rect, int divisor) {
  return {rect.x / divisor, rect.y / divisor, rect.width / divisor, rect.height / divisor};
}

// Every field, rounded down.
constexpr FbRect Even(FbRect rect) {
  return {rect.x & ~1, rect.y & ~1, rect.width & ~1, rect.height & ~1};
}

constexpr FbPoint EyeCentre(FbRect eye) {
  return {eye.x + (eye.width - 1) / 2, eye.y + (eye.height - 1) / 2};
}

// What to add to each edge's coordinate.
struct EdgeOffsets {
  static constexpr EdgeOffsets Grow(int x, int y) { return {-y, -x, y, x}; }

  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
};

// Moves the edges, then rounds down what the format needs even. A left or top edge below 0 is
// set to 0 with the size kept; only the image's right and lower edges shorten the rectangle.
FbRect FbOffsetClipRectForFormat(FbRect rect, EdgeOffsets offsets, int image_width,
                                 int image_height, GT_FMT format);

// The same with all four fields even.
inline FbRect FbOffsetClipRect(FbRect rect, EdgeOffsets offsets, int image_width,
                               int image_height) {
  return FbOffsetClipRectForFormat(rect, offsets, image_width, image_height, kFbFormatNv12);
}

// The upright box around a rectangle that is turned about its centre.
FbRect TurnedBounds(FbPoint centre, int width, int height, int angle);

// In the face's own frame: `width` runs along the eye line.
struct MouthEstimate {
  FbPoint centre;
  int width;
  int height;
};

// 1.1 x 0.7 eye distances, about 1.1 from between the eyes, on the side that the quadrant of
// `angle` gives. Nothing when one of the rectangles has no size.
std::optional<MouthEstimate> FbMouthFromEyes(FbRect face, FbRect eye_a, FbRect eye_b, int angle);

// The upright box around a turned mouth of 1.1 x 0.6 eye distances. Its size is even.
FbRect FbMouthRectFromEyes(int image_width, int image_height, FbRect eye_a, FbRect eye_b,
                           int angle);

// The face's rectangle, longer by a quarter of its height at both ends of the face's axis, less
// a thirteenth (tight: a ninth) all round. All fields are even.
FbRect FbGrowFaceRectByAngle(const FbFace& face, int image_width, int image_height);
FbRect FbGrowFaceRectByAngleTight(const FbFace& face, int image_width, int image_height);

// Sets the face's rectangle in `mask`, grown along the face's axis, shifted by its yaw and
// aligned for `format`. Returns that rectangle, also when it is empty.
FbRect FbMarkFaceRect(GT_FMT format, const FbFace& face, uint8_t value, Plane mask);

}  // namespace vxcam::beauty
