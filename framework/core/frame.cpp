#include "framework/core/frame.h"

#include <algorithm>

namespace vxcam {

const char* FrameMisfit(const camera_image_t& frame) {
  for (const camera_plane_t& plane : frame.planes) {
    if (!plane.base) return "a plane has no base";
    if (plane.width > plane.stride) return "a row is wider than its stride";
    if (plane.height > plane.scanlines) return "a plane is taller than its scanlines";
    if (plane.offset + uint64_t{plane.stride} * plane.scanlines > frame.total_size) {
      return "a plane runs past the buffer";
    }
  }
  const auto& [luma, chroma] = frame.planes;
  if (chroma.width < (luma.width & ~1u) || chroma.height < luma.height / 2) {
    return "the chroma does not cover the picture";
  }
  return nullptr;
}

const char* LayoutMisfit(const camera_image_t& frame, FrameLayout need) {
  if (const char* misfit = FrameMisfit(frame)) return misfit;
  switch (need) {
    case FrameLayout::kPlanes:
      return nullptr;
    case FrameLayout::kAtBuffer:
      return frame.buffer == frame.planes[0].base ? nullptr
                                                  : "the frame's buffer is not its luma's base";
    case FrameLayout::kOneBlock:
    case FrameLayout::kPacked:
      break;
  }
  if (OneBlockSize(frame) == 0) return "the chroma does not follow the luma's rows at their stride";
  if (need == FrameLayout::kPacked && frame.planes[0].offset != 0) {
    return "the luma does not start at its base";
  }
  return nullptr;
}

uint64_t OneBlockSize(const camera_image_t& frame) {
  const auto& [luma, chroma] = frame.planes;
  const uint64_t luma_bytes = uint64_t{luma.stride} * luma.scanlines;
  // In integers: the sum may point anywhere for a frame that does not fit.
  const auto first_row = [](const camera_plane_t& plane) {
    return uint64_t{uintptr_t(plane.base)} + plane.offset;
  };
  const bool behind = luma.base && chroma.base && chroma.stride == luma.stride &&
                      first_row(chroma) == first_row(luma) + luma_bytes;
  return behind ? luma_bytes + uint64_t{chroma.stride} * chroma.scanlines : 0;
}

bool SamePixels(const camera_image_t& a, const camera_image_t& b) {
  return std::ranges::equal(a.planes, b.planes,
                            [](const camera_plane_t& p, const camera_plane_t& q) {
                              return RowOf(p) == RowOf(q) && p.stride == q.stride &&
                                     p.width == q.width && p.height == q.height;
                            });
}

std::optional<camera_image_t> PackedLayout(const camera_image_t& frame, uint32_t scale) {
  bool fits = true;
  const auto narrow = [&](uint64_t value) {
    fits &= value <= UINT32_MAX;
    return uint32_t(value);
  };
  camera_image_t layout = {};
  for (int i = 0; i < 2; ++i) {
    const camera_plane_t& from = frame.planes[i];
    camera_plane_t& plane = layout.planes[i];
    plane.stride = narrow(uint64_t{from.stride} * scale);
    plane.scanlines = narrow(uint64_t{from.scanlines} * scale);
    plane.width = narrow(uint64_t{from.width} * scale);
    plane.height = narrow(uint64_t{from.height} * scale);
    plane.size = narrow(uint64_t{plane.stride} * plane.scanlines);
    layout.total_size = narrow(uint64_t{layout.total_size} + plane.size);
  }
  return fits ? std::optional(layout) : std::nullopt;
}

void PlaceFrame(camera_image_t& layout, void* buffer) {
  layout.buffer = buffer;
  layout.planes[0].base = static_cast<uint8_t*>(buffer);
  layout.planes[1].base = layout.planes[0].base + layout.planes[0].size;
}

void CopyFrame(const camera_image_t& source, const camera_image_t& destination) {
  for (int i = 0; i < 2; ++i) {
    const camera_plane_t& plane = source.planes[i];
    std::copy_n(RowOf(plane), size_t{plane.stride} * plane.scanlines, RowOf(destination.planes[i]));
  }
}

}  // namespace vxcam
