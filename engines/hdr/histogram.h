// Histograms over a sparse grid of samples. Images are in an accepted format.
#pragma once

#include <array>
#include <optional>

#include "vxcam/fb_types.h"

namespace vxcam::hdr {

using Histogram = std::array<uint32_t, 256>;

struct LumaHistogram {
  Histogram bins;
  uint32_t nominal_count;  // the image's area in grid cells: a little over the bins' sum
};

// One pixel in 16, or in 64 of a large frame.
LumaHistogram HdrLumaHistogram(const FbImage& image);

// Sixteen times sparser still.
Histogram HdrCoarseLumaHistogram(const FbImage& image);

// Every pixel of a YUV image.
Histogram FullLumaHistogram(const FbImage& image);

std::array<Histogram, 2> HdrChromaHistograms(const FbImage& image);
std::array<Histogram, 3> HdrRgbHistograms(const FbImage& image);

struct LevelRange {
  int low;
  int high;
};

// The levels below which 2 % and 97 % of the samples lie. Nothing for an empty histogram.
std::optional<LevelRange> MainLevels(const Histogram& histogram);

}  // namespace vxcam::hdr
