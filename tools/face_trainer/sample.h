// One training window, as the library's evaluators see it.
#pragma once

#include <vector>

#include "engines/face/detector/cascade/feature.h"

namespace vxcam::face::training {

// Keeps its own copy of the window's part of the integral image.
class Sample {
 public:
  Sample(FdWindow window, FdOrientation orientation) : window_(window), orientation_(orientation) {
    const int corners = (window.window_size * window.scale >> 10) + 1;
    sums_.resize(Square(corners));
    CopyPlane<uint32_t>({window.origin, corners, corners, window.stride},
                        {sums_.data(), corners, corners});
    window_.origin = sums_.data();
    window_.stride = corners;
  }
  Sample(Sample&&) = default;
  Sample& operator=(Sample&&) = default;

  uint8_t Bin(const FdFeature& feature) const {
    return uint8_t(kKernelGroups[orientation_][feature.type](window_, feature));
  }

 private:
  FdWindow window_;
  FdOrientation orientation_;
  std::vector<uint32_t> sums_;
};

}  // namespace vxcam::face::training
