// A camera frame as the HDR and beautification engines describe it.
#pragma once

#include "framework/core/frame.h"
#include "vxcam/fb_types.h"

namespace vxcam {

inline FbImage FbImageOf(const camera_image_t& frame) {
  FbImage image = {kFbFormatNv21, int32_t(frame.planes[0].width), int32_t(frame.planes[0].height)};
  for (int i : {0, 1}) {
    const camera_plane_t& plane = frame.planes[i];
    image.planes[i] = {int32_t(plane.stride), plane.base ? RowOf(plane) : nullptr};
  }
  return image;
}

}  // namespace vxcam
