/*
 * Allocates and releases the planes that a picture is analysed in, and builds integrals over a
 * patch. Frame::Allocate derives the pre-shift from the picture's size, and Patch::Integrate
 * passes the same one on, so squares of patch and picture share one scale. After allocating either
 * object, test it as a bool before using its planes.
 */
#include "engines/face/detector/frame.h"

namespace vxcam::face {
namespace {

int SquarePreShift(int64_t pixels) {
  // The largest square is 65025, and 66051 of them fit in 32 bits. A 1920 x 1080 picture has
  // 2073600 pixels; 5 is the first shift that brings this below the limit, to 64800.
  constexpr int kMostSquares = UINT32_MAX / (255 * 255);
  constexpr int kLargestShift = 11;
  int shift = 0;
  while (shift < kLargestShift && (pixels >> shift) > kMostSquares) ++shift;
  return shift;
}

}  // namespace

bool Frame::Allocate(FbHeap* heap, int width, int height) {
  Free();
  picture.square_pre_shift = SquarePreShift(int64_t{width} * height);

  // A picture of a single row or column is searched as a black one of two.
  const int half_width = std::max(width / 2, 1);
  const int half_height = std::max(height / 2, 1);
  picture.image = WorkImage::Allocate(heap, 2 * half_width, 2 * half_height);
  picture.mask = OwnedPlane::Filled(heap, half_width, half_height, kNotSkin);
  using Words = OwnedPlaneOf<uint32_t>;
  integrals = {Words::Allocate(heap, 2 * half_width, 2 * half_height),
               Words::Allocate(heap, 2 * half_width, 2 * half_height),
               Words::Filled(heap, half_width, half_height, 0)};
  const bool complete =
      picture.image && picture.mask && integrals.sums && integrals.squares && integrals.mask_sums;
  // Frame's bool tests the image alone, so one failed plane must take the others with it.
  if (!complete) Free();
  return complete;
}

void Frame::Free() {
  picture.image = {};
  picture.mask = {};
  picture.mask_rect = {};
  integrals = {};
}

Patch Patch::Allocate(FbHeap* heap, int width, int height) {
  Patch patch;
  patch.pixels_ = OwnedPlane::Allocate(heap, width, height);
  patch.integrals_ = OwnedPlaneOf<uint32_t>::Allocate(heap, width, 2 * height);
  return patch;
}

FdIntegrals Patch::Integrate(const FramePicture& picture) const {
  const FbRect all = pixels().bounds();
  const IntegralPlane sums = integrals_.view().Crop(all);
  const IntegralPlane squares = integrals_.view().Crop({0, all.height, all.width, all.height});
  FdIntegralSumsSquares(pixels(), sums, squares, picture.square_pre_shift, picture.stats.tone(),
                        all);
  // These planes are views into the patch, so the next call overwrites them.
  return {sums, squares, all, picture.square_pre_shift, picture.stats.flat_shift};
}

}  // namespace vxcam::face
