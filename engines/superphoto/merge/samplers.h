// The ways of reading a frame along a track. Each writes one sample for every output column, and
// moves the positions that lie outside the frame onto its edge.
#pragma once

#include "engines/superphoto/merge/row_stepper.h"

namespace vxcam::superphoto {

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

// Fractions are from 0 up to 1. The terms may wrap; for samples of up to 16 bits their sum cannot.
inline uint32_t BlendFixedPoint(uint32_t upper_left, uint32_t upper_right, uint32_t lower_left,
                                uint32_t lower_right, float fx, float fy) {
  constexpr float kOne = 65536;
  const uint32_t right = int32_t(fx * kOne);
  const uint32_t down = int32_t(fy * kOne);
  const uint32_t both = int32_t(fx * fy * kOne);
  const uint32_t across = upper_right - upper_left;
  return ((upper_left << 16) + right * across + down * (lower_left - upper_left) +
          both * (lower_right - lower_left - across)) >>
         16;
}

inline int BlendFloat(int upper_left, int upper_right, int lower_left, int lower_right, float fx,
                      float fy) {
  return int(fx * ((1 - fy) * float(upper_right)) + (float(upper_left) * (1 - fy)) * (1 - fx) +
             (1 - fx) * (fy * float(lower_left)) + fx * (fy * float(lower_right)));
}

}  // namespace vxcam::superphoto
