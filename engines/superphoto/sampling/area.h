// The part of a plane that a caller's inclusive rectangle names.
#pragma once

#include "engines/superphoto/runtime/gray_image.h"

namespace vxcam::superphoto::inline sampling {

// What `rect` and a width x height plane share: all zero when that is nothing, the whole plane
// when `rect` is null.
inline FbRect ClippedArea(const _VDRect* rect, int width, int height) {
  if (width < 1 || height < 1) return {};
  const FbRect whole{0, 0, width, height};
  return rect ? AreaInside(*rect, whole) : whole;
}

template <typename T>
PlaneView<T> ClippedCrop(PlaneView<T> plane, const _VDRect* rect) {
  return plane.Crop(ClippedArea(rect, plane.width, plane.height));
}

}  // namespace vxcam::superphoto::inline sampling
