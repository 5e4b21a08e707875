// The templates, in the order of their lists. Every call gives the same pictures.
#pragma once

#include <cstdint>
#include <vector>

namespace vxcam::makeup {

struct Drawing {
  int width;
  int height;
  std::vector<uint8_t> opacity;
  std::vector<uint8_t> shading = {};  // empty, or a luma picture of the same size
};

std::vector<Drawing> PaintEyelashes();
std::vector<Drawing> PaintEyeliners();
std::vector<Drawing> PaintEyeShadows();
std::vector<Drawing> PaintCrescent();
std::vector<Drawing> PaintIrisRings();

}  // namespace vxcam::makeup
