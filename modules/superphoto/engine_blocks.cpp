#include "modules/superphoto/engine_blocks.h"

#include <algorithm>
#include <new>

#include "framework/core/frame.h"

namespace vxcam {
namespace {

// `width` bytes, then the last `unit` of them again and again up to `to_width`.
void WidenRow(const uint8_t* __restrict from, uint32_t width, uint32_t unit, uint8_t* __restrict to,
              uint32_t to_width) {
  std::copy_n(from, width, to);
  for (uint32_t x = width; x < to_width; ++x) to[x] = to[x - unit];
}

// Whether the engine, told `first`'s geometry, reads `frame` in place. A frame of one block holds
// FrameBlock::ReadFrom its luma, which for frame 0's picture and scanlines is what the engine
// reads.
bool ReadsAsFirst(const camera_image_t& frame, const camera_image_t& first) {
  return !LayoutMisfit(frame, FrameLayout::kOneBlock) &&
         SameGeometry(frame.planes[0], first.planes[0]) && SamePicture(frame, first);
}

}  // namespace

const char* EngineFrames::Misfit(const camera_image_t& frame, const camera_image_t& first) {
  // One read in place with frame 0's width and height would have its padding merged as picture.
  return SamePicture(frame, first) ? nullptr : "its picture is not of frame 0's size";
}

bool EngineFrames::Take(camera_image_t* const* frames, uint32_t count) {
  frames_ = frames;
  const camera_image_t& first = *frames[0];
  std::optional<camera_image_t> layout;
  for (uint32_t i = 0; i < count; ++i) {
    if (!frames[i] || ReadsAsFirst(*frames[i], first)) continue;
    if (!copies_) copies_.reset(new (std::nothrow) FrameCopy[count]());
    if (!layout) layout = PackedLayout(first);
    if (!copies_ || !layout || !(copies_[i] = CopyInto(*frames[i], *layout)).pixels) return false;
  }
  return true;
}

const camera_image_t* EngineFrames::operator[](uint32_t i) const {
  return copies_ && copies_[i].pixels ? &copies_[i].frame : frames_[i];
}

EngineShape EngineShape::Of(const camera_plane_t& frame, const camera_plane_t& out) {
  EngineShape shape = {.width = int(frame.width),
                       .height = int(frame.height),
                       .out_width = int(out.width),
                       .out_height = int(out.height)};
  if (out.width == frame.width && out.height == frame.height) {
    shape.out_width = shape.width = int(PairWidth(frame.width));
    shape.out_height = shape.height = int(2 * ChromaRows(frame));
  }
  shape.extra_rows = int(frame.scanlines) - shape.height;
  shape.extra_bytes_per_row = int(frame.stride) - shape.width;
  return shape;
}

EngineOutput::EngineOutput(const camera_image_t& out, int width, int height) : out_(out) {
  if (width <= 0 || height <= 0) return;
  width_ = uint32_t(width);
  height_ = uint32_t(height);
  const camera_plane_t& luma = out.planes[0];
  if (!LayoutMisfit(out, FrameLayout::kOneBlock) && luma.stride == width_ &&
      luma.scanlines == height_ &&
      FrameBlock::HeldBy(out).Holds(FrameBlock::OfRows(width_, height_))) {
    buffer_ = RowOf(luma);
    return;
  }
  if (PairWidth(luma.width) != width_ || 2 * ChromaRows(luma) != height_) return;
  staged_ = TryCalloc<uint8_t>(FrameBlock::OfRows(width_, height_).bytes());
  buffer_ = staged_.get();
}

void EngineOutput::Deliver() const {
  const auto& [luma, chroma] = out_.planes;
  // Written in place: the rows of pairs that the output declares past the picture's, if any.
  if (!staged_) return CompleteChroma(out_, chroma.width, height_ / 2);
  const uint32_t width = luma.width;
  for (uint32_t y = 0; y < luma.height; ++y) {
    const uint8_t* row = staged_.get() + size_t{std::min(y, height_ - 1)} * width_;
    WidenRow(row, width_, 1, RowOf(luma, y), width);
  }
  // An odd last row of luma has no chroma of its own: both sizes have height_ / 2 rows of pairs,
  // and a row that the output declares for it takes the last of them again. The chroma of an odd
  // width may end at the even width, its last byte then padding.
  const uint8_t* const pairs = staged_.get() + FrameBlock::OfRows(width_, height_).luma_bytes();
  for (uint32_t y = 0; y < chroma.height; ++y) {
    const uint8_t* row = pairs + size_t{std::min(y, height_ / 2 - 1)} * width_;
    WidenRow(row, width_, 2, RowOf(chroma, y), chroma.width);
  }
}

}  // namespace vxcam
