// An image of three float planes.
#pragma once

#include <optional>

#include "engines/superphoto/runtime/gray_image.h"

namespace vxcam::superphoto {

struct _VDFloat3Image {
  OwnedPlaneOf<float> planes[3];
};

// Samples are left unset. Nothing when a side is below 1 or memory runs out.
inline std::optional<_VDFloat3Image> vdCreateFloat3Image(int width, int height) {
  _VDFloat3Image image;
  for (OwnedPlaneOf<float>& plane : image.planes) {
    plane = NewPlane<float>(width, height);
    if (!plane) return std::nullopt;
  }
  return image;
}

inline void vdReleaseFloat3Image(std::optional<_VDFloat3Image>& image) { image.reset(); }

}  // namespace vxcam::superphoto
