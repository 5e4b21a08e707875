// A frame as the video refiner and the burst denoiser describe it.
#pragma once

#include "framework/core/allocation.h"
#include "framework/core/frame.h"

struct morpho_ImageData {
  uint32_t width;
  uint32_t height;
  uint8_t* luma;
  uint8_t* chroma;  // interleaved, 4:2:0
  void* no_third_plane;
  uint32_t luma_stride;
  uint32_t chroma_stride;
  uint32_t no_third_stride;
};
VXCAM_ASSERT_ABI32(sizeof(morpho_ImageData) == 32);

namespace vxcam {

inline constexpr char kImageDataFormat[] = "YUV420_SEMIPLANAR";

// Each plane from its first row, at its own stride.
inline morpho_ImageData to_morpho_ImageDataEx(const camera_image_t& frame) {
  const auto& [luma, chroma] = frame.planes;
  return {luma.width, luma.height, RowOf(luma), RowOf(chroma), nullptr, luma.stride, chroma.stride};
}

// Frees the record, and its pixels unless it only wraps them. Returns 0.
inline int finalize_morpho_imageData(morpho_ImageData* image, bool wrap) {
  if (image && !wrap) std::free(image->luma);
  delete image;
  return 0;
}

// Unless it is to wrap another's pixels, it gets its own. Null when memory has run out.
inline morpho_ImageData* create_morpho_ImageData(uint32_t width, uint32_t height, uint32_t stride,
                                                 bool wrap) {
  auto image = TryNew<morpho_ImageData>(morpho_ImageData{
      .width = width, .height = height, .luma_stride = stride, .chroma_stride = stride});
  if (!image || wrap) return image.release();
  const uint32_t row_size = width > stride ? width : stride;
  const FrameBlock block = FrameBlock::OfRows(row_size, height);
  image->luma = block.bytes() <= INT32_MAX ? TryCalloc<uint8_t>(block.bytes()).release() : nullptr;
  if (!image->luma) return nullptr;
  image->chroma = image->luma + block.luma_bytes();
  return image.release();
}

}  // namespace vxcam
