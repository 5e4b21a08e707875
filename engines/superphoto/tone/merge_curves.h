// Tables that fold a black point, a gain and a change of saturation into the merge of n frames.
//
// They are indexed by the sum of the n samples, and so have 255 n + 1 entries.
#pragma once

#include <optional>

#include "engines/common/plane.h"

namespace vxcam::superphoto {

struct CurveSettings {
  int gamma_range;  // 0 ... 15: 0 holds the gamma at 1
  int level;        // 0 ... 15: how far the luma is stretched; fully from 10 on
  int saturation;   // 0 ... 10: 6% more for each step, fading out in very dark frames
};

struct CurveStatistics {
  float mean;  // of the luma
  int low;     // the black point
  int high;    // the white point, above it
  float luma_gain;
  float chroma_gain;
  float gamma;   // toward a mean of mid-gray
  int offset_u;  // what would make the frame neutral after the gain
  int offset_v;
};

// Settings are limited to their ranges. With an empty `u`, chroma does not limit the gain.
CurveStatistics vdComputeCurveStatistics(CurveSettings settings, ConstPlane luma, ConstPlane u,
                                         ConstPlane v);

struct MergeCurves {
  HeapArray<uint8_t> y;
  HeapArray<uint8_t> u;
  HeapArray<uint8_t> v;
  CurveStatistics statistics;  // the gamma is not in the tables: it is for the output stage
};

// From the planes of one frame. `chroma_shift_percent` is how much of a dark frame's colour cast is
// removed. Nothing when memory runs out or there are no frames.
std::optional<MergeCurves> vdBuildMergeCurves(CurveSettings settings, int chroma_shift_percent,
                                              ConstPlane luma, ConstPlane u, ConstPlane v,
                                              int frames);

// One luma table with the gamma in it; both settings end at 10. Empty on failure.
HeapArray<uint8_t> vdBuildGammaCurve(int gamma_range, int level, ConstPlane luma, int frames);

struct ToneTarget {
  float mean;
  float gain;    // at most 5, and no more than the chroma has room for
  float target;  // the brightness to aim for: 192 at strength 0, following the frame at 10
};

// The width of the interleaved `chroma` counts bytes.
ToneTarget vdComputeToneTarget(int strength, int level, ConstPlane luma, ConstPlane chroma);

}  // namespace vxcam::superphoto
