// Checking, allocating and copying FbImages.
#pragma once

#include <utility>

#include "engines/common/pixel_format.h"
#include "engines/common/plane.h"

namespace vxcam {

// An image together with the position of its first pixel in a larger one.
struct FbSubImage {
  FbImage image;
  int x;
  int y;
};

// True when the size is positive and every plane in use is there, with a stride that holds its
// rows and an extent that 32 bits can address.
bool FbImageIsValid(const FbImage* image);

// What an entry point asks of a caller's image: valid, and every pixel has its chroma sample, so
// a subsampled side is even.
bool FbImageIsWhole(const FbImage* image);

// The bytes of one plane: `width` counts bytes, not pixels.
Plane PlaneBytes(const FbImage& image, int index);

// Plane 0 of a format with one byte per pixel.
inline Plane LumaPlane(const FbImage& image) {
  return {image.planes[0].data, image.width, image.height, image.planes[0].stride};
}
inline FbImage GrayImage(Plane plane) {
  return {kFbFormatGray, plane.width, plane.height, {{plane.stride, plane.data}}};
}

// A window that shares the image's pixels. `rect` lies inside and starts on a chroma sample.
FbImage CropImage(const FbImage& image, FbRect rect);

// Planes without row padding; chroma sizes round down. kFbBadArgument leaves `image` alone,
// kFbNoMemory clears it.
FbStatus FbImageAlloc(FbHeap* heap, FbImage* image, int width, int height, GT_FMT format);
inline FbStatus FbImageAllocGray(FbHeap* heap, FbImage* image, int width, int height) {
  return FbImageAlloc(heap, image, width, height, kFbFormatGray);
}
FbStatus FbImageClone(FbHeap* heap, const FbImage& source, FbImage* clone);
void FbImageFree(FbHeap* heap, FbImage* image);

// Between images of one format and size.
void CopyImage(const FbImage& source, const FbImage& destination);

// The owner of an image from FbImageAlloc.
class OwnedImage {
 public:
  OwnedImage() = default;
  OwnedImage(OwnedImage&& other) noexcept { *this = std::move(other); }
  OwnedImage& operator=(OwnedImage&& other) noexcept {
    if (this == &other) return *this;
    Reset();
    heap_ = other.heap_;
    image_ = std::exchange(other.image_, {});
    return *this;
  }
  ~OwnedImage() { Reset(); }

  [[nodiscard]] FbStatus Allocate(FbHeap* heap, int width, int height, GT_FMT format) {
    Reset();
    return FbImageAlloc(heap_ = heap, &image_, width, height, format);
  }
  [[nodiscard]] FbStatus Clone(FbHeap* heap, const FbImage& source) {
    Reset();
    return FbImageClone(heap_ = heap, source, &image_);
  }
  void Reset() { FbImageFree(heap_, &image_); }

  explicit operator bool() const { return image_.planes[0].data != nullptr; }
  const FbImage& operator*() const { return image_; }
  const FbImage* operator->() const { return &image_; }

 private:
  FbHeap* heap_ = nullptr;
  FbImage image_ = {};
};

}  // namespace vxcam
