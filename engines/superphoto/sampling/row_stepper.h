// Follows a row of the output through a frame, as the merge's kernels and the nearest gray warp do.
//
// A transform is evaluated at the row's two ends only. In between the position is a running sum in
// single precision, and its rounding errors are part of the result.
#pragma once

#include <algorithm>

#include "engines/common/rect.h"
#include "engines/superphoto/runtime/parallel.h"
#include "engines/superphoto/runtime/transform.h"
#include "engines/superphoto/sampling/strip_width.h"

namespace vxcam::superphoto::inline sampling {

// value, value + step, (value + step) + step, ..., each sum rounded to single precision.
struct RunningSum {
  float Next() const { return float(value + step); }

  // Both leave `value` at the first term that they did not cover.
  void Skip(int count);
  void Fill(float* terms, int count);

  bool operator==(const RunningSum&) const = default;

  float value = 0;
  double step = 0;
};

// A frame position that advances once for each block of output columns.
struct Line {
  RunningSum x;
  RunningSum y;
};

// The kernels round the same line in slightly different ways, and single precision shows it.
struct Stepping {
  // When the translation joins a coordinate's sum: (m1 y + m0 x) + m2 with kLast, (m2 + m1 y) +
  // m0 x with kFirst, and kFirstInY for the y coordinate alone.
  enum Shift { kLast, kFirst, kFirstInY };
  // How the distance between the row's ends is shared out among its columns: times the double
  // reciprocal of their count, or divided by it.
  enum Step { kReciprocal, kDivision };

  float offset = 0;  // 0.5 makes truncation find the nearest pixel
  Shift shift = kLast;
  Step step = kReciprocal;
  bool wide = false;  // the step keeps its double precision
};

Line LineOf(const Transform& transform, Range columns, int y, int block_width, Stepping stepping);

// The columns of a row that are sampled in one go: at most kStripWidth, in whole blocks.
struct BlockStrip {
  int width() const { return blocks * block_width; }

  int x;
  int blocks_before;  // since the start of the line
  int blocks;
  int block_width;
};

// The positions of a line within a strip, one for each block.
struct Track {
  void Trace(Line from_row_start, const BlockStrip& strip);

  // The positions on the pixels of `rect`. A line passes through only once, so they are one run;
  // when it is empty, `first` is `count`.
  Range Inside(FbRect rect) const;

  // Moves position i into the rectangle from (low, low) to (right, bottom). NaN goes to `low`.
  void Clamp(int i, float low, float right, float bottom) {
    x[i] = x[i] > low ? std::min(x[i], right) : low;
    y[i] = y[i] > low ? std::min(y[i], bottom) : low;
  }

  int count;
  float x_step;
  alignas(16) float x[kStripWidth];
  alignas(16) float y[kStripWidth];
};

}  // namespace vxcam::superphoto::inline sampling
