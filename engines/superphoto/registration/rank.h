// Order statistics of short arrays, which are neither copied nor reordered.
//
// A rank that falls between two values gives their mean, and no values give 0. Values must lie
// within +-1e8.
#pragma once

#include <cstdint>
#include <span>

namespace vxcam::superphoto {

float vdMedianFloat(std::span<const float> values);
double vdMedianDouble(std::span<const double> values);
int32_t vdMedianInt(std::span<const int32_t> values);

float vdUpperQuartileFloat(std::span<const float> values);
float vdLowerOctileFloat(std::span<const float> values);
float vdUpperOctileFloat(std::span<const float> values);

}  // namespace vxcam::superphoto
