// Figures that tests judge a plane by. Crop the view to measure a region.
#pragma once

#include "engines/common/plane.h"

namespace vxcam::test {

double Mean(ConstPlane plane);
double Deviation(ConstPlane plane);

// Between planes of one size.
int MaxDifference(ConstPlane a, ConstPlane b);
double RmsDifference(ConstPlane a, ConstPlane b);
double Psnr(ConstPlane a, ConstPlane b);

// Pins a result, to show that both machines give the same bytes.
uint32_t Checksum(ConstPlane plane);

}  // namespace vxcam::test
