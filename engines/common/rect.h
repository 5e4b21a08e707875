// Integer rectangles.
#pragma once

#include <algorithm>

#include "vxcam/fb_types.h"

constexpr bool operator==(const FbPoint& a, const FbPoint& b) { return a.x == b.x && a.y == b.y; }
constexpr bool operator==(const FbRect& a, const FbRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

namespace vxcam {

constexpr bool IsEmpty(FbRect rect) { return rect.width <= 0 || rect.height <= 0; }

constexpr int64_t Area(FbRect rect) { return int64_t{rect.width} * rect.height; }

// One past the last column and row.
constexpr int Right(FbRect rect) { return rect.x + rect.width; }
constexpr int Bottom(FbRect rect) { return rect.y + rect.height; }

constexpr int LongerSide(FbRect rect) { return std::max(rect.width, rect.height); }

constexpr bool Contains(FbRect rect, FbPoint point) {
  return point.x >= rect.x && point.x < Right(rect) && point.y >= rect.y && point.y < Bottom(rect);
}

// True when they overlap or have no pixel between them.
constexpr bool Touch(FbRect a, FbRect b) {
  return a.x <= Right(b) && b.x <= Right(a) && a.y <= Bottom(b) && b.y <= Bottom(a);
}

// By the margins on every side.
constexpr FbRect Grow(FbRect rect, int margin_x, int margin_y) {
  return {rect.x - margin_x, rect.y - margin_y, rect.width + 2 * margin_x,
          rect.height + 2 * margin_y};
}

// The smallest rectangle around both.
constexpr FbRect Union(FbRect a, FbRect b) {
  const int x = std::min(a.x, b.x);
  const int y = std::min(a.y, b.y);
  return {x, y, std::max(Right(a), Right(b)) - x, std::max(Bottom(a), Bottom(b)) - y};
}

// The pixels in both; all zero when there are none.
FbRect Intersect(FbRect a, FbRect b);

// True when the rectangle is not empty and lies within a width x height image.
bool FbRectInside(FbRect rect, int width, int height);

// Rounds each field to nearest, halves away from zero.
FbRect FbRectScale(FbRect rect, int x_factor_q10, int y_factor_q10);

// Moves the origin into the image, then shortens what still sticks out. Unlike Intersect, a
// rectangle that starts left of or above the image keeps its size.
FbRect FbRectClip(FbRect rect, int width, int height);

// Rounds down the fields that the format's chroma subsampling needs even.
FbRect FbRectAlignEven(FbRect rect, GT_FMT format);

// True when `outer` (which may be empty) lies in the image and each of `a` and `b` either has no
// size or lies in the image and at least touches `outer`.
bool FbRectsCheck(FbRect outer, FbRect a, FbRect b, int width, int height);

}  // namespace vxcam
