// A small made-up picture that samples are cut from.
#pragma once

#include "engines/face/detector/cascade/window.h"
#include "tools/dataset/random.h"
#include "tools/face_trainer/photographs.h"

namespace vxcam::face::training {

class Scene {
 public:
  // Draws the warped `subject` over a piece of `backdrop`, in random light and with noise.
  Scene(int side, const GrayImage& backdrop, const GrayImage& subject, const dataset::Warp& warp,
        dataset::Sampling sampling, dataset::Random& random);

  int side() const { return side_; }
  FdLevel Level(int window_size, int scale) const;

 private:
  int side_;
  std::vector<uint32_t> sums_;
  std::vector<uint32_t> squares_;
};

}  // namespace vxcam::face::training
