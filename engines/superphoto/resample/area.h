// The part of a plane that a caller's inclusive rectangle names.
#pragma once

#include "engines/common/plane.h"
#include "vxcam/superphoto_image.h"

namespace vxcam::superphoto::inline resample {

// What `rect` and a width x height plane share: all zero when that is nothing, the whole plane
// when `rect` is null.
inline FbRect ClippedArea(const _VDRect* rect, int width, int height) {
  const _VDRect wanted = rect ? *rect : _VDRect{0, 0, INT32_MAX, INT32_MAX};
  if (width < 1 || height < 1) return {};
  const int x0 = std::max(wanted.x0, 0), x1 = std::min(wanted.x1, width - 1);
  const int y0 = std::max(wanted.y0, 0), y1 = std::min(wanted.y1, height - 1);
  return x1 < x0 || y1 < y0 ? FbRect{} : FbRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

template <typename T>
PlaneView<T> ClippedCrop(PlaneView<T> plane, const _VDRect* rect) {
  return plane.Crop(ClippedArea(rect, plane.width, plane.height));
}

}  // namespace vxcam::superphoto::inline resample
