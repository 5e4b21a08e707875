#include "modules/superphoto/engine_blocks.h"

#include <algorithm>

#include "framework/core/frame.h"

namespace vxcam {
namespace {

// `width` bytes, then the last `unit` of them again and again up to `to_width`.
void WidenRow(const uint8_t* __restrict from, uint32_t width, uint32_t unit, uint8_t* __restrict to,
              uint32_t to_width) {
  std::copy_n(from, width, to);
  for (uint32_t x = width; x < to_width; ++x) to[x] = to[x - unit];
}

}  // namespace

bool Spans(const camera_image_t* frame, uint32_t stride, uint32_t scanlines) {
  return frame && frame->planes[0].stride == stride && frame->planes[0].scanlines == scanlines &&
         OneBlockSize(*frame) >= uint64_t{stride} * (scanlines + scanlines / 2);
}

EngineShape EngineShape::Of(const camera_plane_t& frame, const camera_plane_t& out) {
  const int stride = int(frame.stride), scanlines = int(frame.scanlines);
  if (out.stride != frame.stride || out.scanlines != frame.scanlines) {
    return {stride, scanlines, 0, 0, int(out.stride), int(out.scanlines)};
  }
  const int width = stride & ~1, height = scanlines & ~1;
  return {width, height, scanlines & 1, stride & 1, width, height};
}

EngineOutput::EngineOutput(const camera_image_t& out, int width, int height) : out_(out) {
  if (width <= 0 || height <= 0) return;
  width_ = uint32_t(width);
  height_ = uint32_t(height);
  const camera_plane_t& luma = out.planes[0];
  if (Spans(&out, width_, height_)) {
    buffer_ = luma.base;
    return;
  }
  const bool odd_edge = (luma.stride & ~1u) == width_ && (luma.scanlines & ~1u) == height_;
  if (!odd_edge || !Spans(&out, luma.stride, luma.scanlines)) return;
  staged_ = TryCalloc<uint8_t>(ContiguousSize(width_, height_));
  buffer_ = staged_.get();
}

void EngineOutput::Deliver() const {
  if (!staged_) return;
  const uint32_t stride = out_.planes[0].stride, scanlines = out_.planes[0].scanlines;
  uint8_t* const luma = out_.planes[0].base;
  for (uint32_t y = 0; y < scanlines; ++y) {
    const uint8_t* row = staged_.get() + size_t{std::min(y, height_ - 1)} * width_;
    WidenRow(row, width_, 1, luma + size_t{y} * stride, stride);
  }
  // An odd last row of luma has no chroma of its own: both sizes have height_ / 2 rows of pairs.
  const uint8_t* const pairs = staged_.get() + size_t{width_} * height_;
  uint8_t* const chroma = luma + size_t{stride} * scanlines;
  for (uint32_t y = 0; y < scanlines / 2; ++y)
    WidenRow(pairs + size_t{y} * width_, width_, 2, chroma + size_t{y} * stride, stride);
}

}  // namespace vxcam
