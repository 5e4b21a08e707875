// Fixed tone curves over a 4:2:0 frame, in place. An odd last row or column is not changed.
#pragma once

#include "engines/common/plane.h"

namespace vxcam::superphoto {

enum class CurveTarget {
  kLuma,  // luma goes through the curve; chroma follows the colour of a block's top left pixel
  kRgb,   // every pixel's colour goes through it; chroma follows the bottom right one
};

// A gamma, then an S curve that steepens from level 0 to 10.
void vdApplySigmoidCurve(Plane luma, Plane u, Plane v, double gamma, int level, CurveTarget target,
                         int threads);

// Luma followed by U V pairs, without padding.
void vdApplySigmoidCurveSemiPlanar(uint8_t* frame, int width, int height, double gamma, int level,
                                   CurveTarget target, int threads);

// Multiplies by `strength` (0 ... 10), then takes `knee` to 192 and 255 to white. The frame's V U
// pairs follow its luma; they are replaced by the curved `source_chroma`, which may be them.
void vdApplyKneeCurve(Plane luma, const uint8_t* source_chroma, double strength, double knee,
                      int threads);

// Stretches the levels between two percentiles, at least 15 ... 240, over the full range, or less
// of it for a plane that lies wholly on one side of mid-gray.
void vdStretchLumaRange(Plane luma, float low_fraction, float high_fraction, int threads);

}  // namespace vxcam::superphoto
