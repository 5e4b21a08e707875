// Addressing, laying out and copying the frames behind camera_image_t.
#pragma once

#include <optional>

#include "vxcam/camera_image.h"

namespace vxcam {

inline uint8_t* RowOf(const camera_plane_t& plane, uint32_t row = 0) {
  return plane.base + plane.offset + size_t{row} * plane.stride;
}

// The bytes of a plane from its first row: stride × scanlines, as FrameMisfit checked them. The
// host's own `size` field is checked by nothing, so nothing reads it.
inline uint32_t PlaneSize(const camera_plane_t& plane) { return plane.stride * plane.scanlines; }

// Why `frame` does not fit the buffer that it describes, or null when it fits. Each plane needs a
// base, rows no wider than its stride, a height within its scanlines, and offset + stride ×
// scanlines within total_size; the chroma's rows of pairs cover the luma's picture. Every door
// that takes a host's frame asks this before anything reads or writes the frame.
const char* FrameMisfit(const camera_image_t& frame);
inline bool FrameFits(const camera_image_t& frame) { return !FrameMisfit(frame); }

// The bytes of a frame whose chroma follows `rows` rows of luma at the same stride.
constexpr uint64_t ContiguousSize(uint32_t stride, uint32_t rows) {
  const uint64_t luma = uint64_t{stride} * rows;
  return luma + luma / 2;
}

// The bytes that a library given only the luma's base may read from there: both planes when the
// chroma lies directly behind the luma rows at their stride, else none.
uint64_t OneBlockSize(const camera_image_t& frame);

// The geometry of `frame` times `scale`, with its sizes worked out and no memory yet. Nothing when
// a figure would not fit 32 bits.
std::optional<camera_image_t> PackedLayout(const camera_image_t& frame, uint32_t scale = 1);

// Puts a packed layout on `buffer`, which holds its total size: chroma directly after luma.
void PlaceFrame(camera_image_t& layout, void* buffer);

// Copies both planes with their padding. The frames have the same strides and scanlines.
void CopyFrame(const camera_image_t& source, const camera_image_t& destination);

}  // namespace vxcam
