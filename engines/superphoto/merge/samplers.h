// The ways of reading a frame along a track. Each writes one sample for every output column, and
// moves the positions that lie outside the frame onto its edge.
#pragma once

#include "engines/common/numeric.h"
#include "engines/superphoto/merge/cells.h"
#include "engines/superphoto/sampling/row_stepper.h"

namespace vxcam::superphoto::inline merge {

// Where the samples of a track go: `row` counts within a block that starts at (x, y).
struct Destination {
  int x;
  int y;
  int row;
};

using PlaneSampler = void (*)(ConstPlane frame, Track& track, Destination to, uint8_t* samples);

// The pixel at the truncated position.
void SamplePixels(ConstPlane frame, Track& track, Destination, uint8_t* samples);

// That pixel and the next, for blocks of two columns.
void SamplePairs(ConstPlane frame, Track& track, Destination, uint8_t* samples);

// The 2 x 2 pixels that start on the even column and row at or before the position.
void SampleQuads(ConstPlane frame, Track& track, Destination to, uint8_t* samples);

// Bilinear and truncated, with 16.16 weights or in single precision.
void SampleFixedPoint(ConstPlane frame, Track& track, Destination, uint8_t* samples);
void SampleFloat(ConstPlane frame, Track& track, Destination, uint8_t* samples);

// Where a position lies between four pixels, in 1 / 65536 and truncated.
struct Fractions {
  static Fractions Of(float fx, float fy) {
    return {SaturateCast(fx * kOneQ16), SaturateCast(fy * kOneQ16),
            SaturateCast(fx * fy * kOneQ16)};
  }

  int x;
  int y;
  int product;
};

// The terms may wrap; for samples of up to 16 bits their sum cannot.
inline uint32_t BlendFixedPoint(uint32_t upper_left, uint32_t upper_right, uint32_t lower_left,
                                uint32_t lower_right, Fractions at) {
  const uint32_t across = upper_right - upper_left;
  const uint32_t sum = (upper_left << 16) + at.x * across + at.y * (lower_left - upper_left) +
                       at.product * (lower_right - lower_left - across);
  return sum >> 16;
}

// The terms and their products keep this order. Single precision rounds every step, so another
// order, however equal on paper, moves output bytes, and the merge's checksums pin them.
inline int BlendFloat(int upper_left, int upper_right, int lower_left, int lower_right, float fx,
                      float fy) {
  return SaturateCast(fx * ((1 - fy) * float(upper_right)) +
                      (float(upper_left) * (1 - fy)) * (1 - fx) +
                      (1 - fx) * (fy * float(lower_left)) + fx * (fy * float(lower_right)));
}

}  // namespace vxcam::superphoto::inline merge
