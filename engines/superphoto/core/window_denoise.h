// Simpler denoisers than the output stage's, by the same tuning. The planes of a call have one
// size, the guide aside, and do not overlap.
#pragma once

#include "engines/superphoto/core/engine.h"

namespace vxcam::superphoto {

// Above a strength of 5 it first blurs `luma` in place. A sharpening amount of exactly 1 also
// sharpens the result, in the work buffer.
void vdDenoiseLumaBoxBilateral(const Engine& engine, Plane luma, Plane destination);

// The guide is the luma, of twice the size.
void vdDenoiseChromaBilateral(const Engine& engine, ConstPlane source, Plane destination,
                              ConstPlane guide);

// Each step of strength widens the box by a thousandth of the longer side.
void vdBlurChromaBox(const Engine& engine, ConstPlane source, Plane destination, Plane work);

}  // namespace vxcam::superphoto
