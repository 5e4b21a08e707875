// Inside the engine a plane is a Plane or an OwnedPlane; _VDGrayImage is its form in the C
// interface.
#pragma once

#include <array>

#include "engines/common/plane.h"
#include "vxcam/superphoto_image.h"

namespace vxcam::superphoto {

// A null record gives an empty view. The record does not say what type its samples have.
template <typename T = uint8_t>
PlaneView<T> ViewOf(const _VDGrayImage* image) {
  if (!image) return {};
  return {reinterpret_cast<T*>(image->data), image->width, image->height};
}

// The pixels of `rect` that lie inside `bounds`; all zero if there are none.
constexpr FbRect AreaInside(_VDRect rect, FbRect bounds) {
  const int x0 = std::max(rect.x0, bounds.x), x1 = std::min(rect.x1, bounds.x + bounds.width - 1);
  const int y0 = std::max(rect.y0, bounds.y), y1 = std::min(rect.y1, bounds.y + bounds.height - 1);
  return x1 < x0 || y1 < y0 ? FbRect{} : FbRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// The bands above, below, left and right of `inner`, which lies inside `picture`, whose origin is
// (0, 0). The first two take the corners. Some may be empty.
constexpr std::array<FbRect, 4> BandsAround(FbRect inner, FbRect picture) {
  return {{{0, 0, picture.width, inner.y},
           {0, Bottom(inner), picture.width, picture.height - Bottom(inner)},
           {0, inner.y, inner.x, inner.height},
           {Right(inner), inner.y, picture.width - Right(inner), inner.height}}};
}

// The engine's memory comes from the C heap. Test the result.
template <typename T = uint8_t>
OwnedPlaneOf<T> NewPlane(int width, int height) {
  return OwnedPlaneOf<T>::Allocate(SystemHeap(), width, height);
}
template <typename T>
HeapArray<T> NewArray(int64_t count) {
  return HeapArray<T>::Allocate(SystemHeap(), count);
}
template <typename T>
HeapArray<T> NewZeroedArray(int64_t count) {
  return HeapArray<T>::Zeroed(SystemHeap(), count);
}

// Records that own their unset samples, of one byte or four. Null on failure.
_VDGrayImage* vdCreateGrayImage(int width, int height);
_VDGrayImage* vdCreateGrayImage32(int width, int height);

// Frees the image, if there is one, and clears the pointer.
void vdReleaseGrayImage(_VDGrayImage** image);

}  // namespace vxcam::superphoto
