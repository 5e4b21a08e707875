// Gives a denoised pixel the fine detail of the unfiltered picture, most of it along edges.
#pragma once

#include <array>

#include "engines/common/plane.h"

namespace vxcam::superphoto {

class LumaDetail {
 public:
  LumaDetail(ConstPlane guide, float amount) : guide_(guide), amount_(amount) {}

  // Brighter mask bytes add less. The result stays near the range of the pixel's neighbours.
  uint8_t AddTo(float denoised, int x, int y, int mask_byte) const;

 private:
  using Ray = std::array<int, 4>;  // the guide 1 to 4 pixels away in one direction
  struct Rays {
    Ray up, down, left, right;
  };

  Rays RaysFrom(int x, int y) const;
  float Gain(const Ray& before, const Ray& after) const;

  ConstPlane guide_;
  float amount_;
};

}  // namespace vxcam::superphoto
