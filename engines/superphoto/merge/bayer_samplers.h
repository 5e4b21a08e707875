// The samplers that make the sites of a mosaic. They work as those of samplers.h do.
#pragma once

#include "engines/superphoto/merge/samplers.h"

namespace vxcam::superphoto::inline merge {

using DeepPlane = PlaneView<const uint16_t>;

inline constexpr int kRgbChannels = 3;

// 2 x 2 blocks, each site interpolated among those of its colour. The lower sites lie `row_step`
// below the track.
void SampleMosaic(DeepPlane frame, Track& track, Destination to, float row_step, uint16_t* samples);

// 2 x 2 blocks, copied from the nearest quad.
void SampleMosaicQuads(DeepPlane frame, Track& track, Destination to, uint16_t* samples);

// Single sites, interpolated in their colour's channel of an RGB frame.
void SampleRgbAsMosaic(DeepPlane frame, Track& track, Destination to, uint16_t* samples);

}  // namespace vxcam::superphoto::inline merge
