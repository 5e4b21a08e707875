// Which destination pixels of an affine warp have their source inside the image, and where.
#pragma once

#include "engines/common/rect.h"
#include "engines/superphoto/runtime/parallel.h"
#include "engines/superphoto/runtime/transform.h"

namespace vxcam::superphoto::inline warp {

// From the C interface's first two rows.
inline Transform AffineOf(const float* m) { return {m[0], m[1], m[2], m[3], m[4], m[5], 0, 0, 1}; }

struct Position {
  float x;
  float y;
};

// The source positions of one destination row, each the transform evaluated afresh in single
// precision: unlike a RunningSum, nothing accumulates along the row.
class SourceLine {
 public:
  SourceLine(const Transform& to_source, int y)
      : origin_{to_source[2] + float(y) * to_source[1], to_source[5] + float(y) * to_source[4]},
        step_{to_source[0], to_source[3]} {}

  Position At(int x) const {
    return {origin_.x + float(x) * step_.x, origin_.y + float(x) * step_.y};
  }

 private:
  Position origin_;
  Position step_;
};

// Goes from one end of a non-empty span to the other by repeated addition. Unlike a
// RunningSum, the sum and its step stay in double precision: no term is rounded to single.
struct SourceWalk {
  SourceWalk(SourceLine line, Range span);

  void Advance() {
    x += step_x;
    y += step_y;
  }

  double x;
  double y;
  double step_x = 0;
  double step_y = 0;
};

// The parallelogram that a width x height image covers in the destination.
class Coverage {
 public:
  Coverage(const Transform& to_destination, int width, int height);

  // False for a mirror image or a turn of 90 degrees or more, which have no spans.
  bool upright() const;

  // Those of `columns` that lie inside on row y.
  Range Span(int y, Range columns) const;

 private:
  struct Edge {
    // Its line's column on row y. The edge is not horizontal.
    float Crossing(float y) const { return anchor.x + slope * (y - anchor.y); }

    Position anchor;
    float slope;
  };

  Position top_left_, top_right_, bottom_left_, bottom_right_;
  Edge left_, right_, top_, bottom_;
};

// Shortens a span whose ends fall on or beyond the source's last column or row.
using SpanTrim = Range (*)(Range span, SourceLine line, Position source_end);

// Drops at most one pixel for each end and axis, which leaves room for a bilinear sample's further
// neighbours nearly always: samplers must still clamp.
Range TrimOnce(Range span, SourceLine line, Position source_end);

// Drops pixels until both ends are inside, and gives the row up if eight rounds are not enough.
Range TrimUntilInside(Range span, SourceLine line, Position source_end);

struct AffineWarp {
  // Calls write(y, span, walk) for each row of `area` that has a span. Returns 0, or -1 without
  // any call when a matrix is not finite or the image does not stay upright.
  int ForEachSpan(FunctionRef<void(int, Range, SourceWalk)> write) const;

  Transform to_source;
  Transform to_destination;
  FbRect source;  // the bounds of the two planes
  FbRect destination;
  FbRect area;  // inside `destination`
  SpanTrim trim;
};

}  // namespace vxcam::superphoto::inline warp
