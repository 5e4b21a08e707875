#include "framework/core/frame.h"

#include <algorithm>

namespace vxcam {

namespace {

// Whether any of the `length` bytes from the address `first` is a byte of `plane`'s picture.
bool TouchesPicture(uint64_t first, uint64_t length, const camera_plane_t& plane) {
  if (length == 0 || plane.width == 0 || plane.height == 0) return false;
  const uint64_t start = FirstRowAddress(plane), end = first + length;
  if (first < start) return start < end;
  // The last row that starts at or before `first`, then the one after it.
  const uint64_t row = std::min<uint64_t>((first - start) / plane.stride, plane.height - 1);
  const uint64_t row_start = start + row * plane.stride;
  return row_start + plane.width > first ||
         (row + 1 < plane.height && row_start + plane.stride < end);
}

// Whether a row of pairs lies on the luma's picture. Of a frame whose planes fit.
bool ChromaOverLuma(const camera_image_t& frame) {
  const auto& [luma, chroma] = frame.planes;
  for (uint32_t y = 0; y < chroma.height; ++y) {
    if (TouchesPicture(FirstRowAddress(chroma) + uint64_t{y} * chroma.stride, chroma.width, luma))
      return true;
  }
  return false;
}

}  // namespace

const char* FrameMisfit(const camera_image_t& frame) {
  for (const camera_plane_t& plane : frame.planes) {
    if (!plane.base) return "a plane has no base";
    if (plane.width > plane.stride) return "a row is wider than its stride";
    if (plane.height > plane.scanlines) return "a plane is taller than its scanlines";
    if (plane.offset + ScanlineBytes(plane) > frame.total_size) {
      return "a plane runs past the buffer";
    }
  }
  const auto& [luma, chroma] = frame.planes;
  if (chroma.width < PairWidth(luma.width) || chroma.height < ChromaRows(luma)) {
    return "the chroma does not cover the picture";
  }
  if (ChromaOverLuma(frame)) return "the chroma lies over the luma's picture";
  return nullptr;
}

namespace {

// In integers: a plane that lies elsewhere may be any distance from the buffer.
bool LiesInBuffer(const camera_image_t& frame, const camera_plane_t& plane) {
  const uint64_t buffer = uintptr_t(frame.buffer);
  const uint64_t first_row = FirstRowAddress(plane);
  return frame.buffer && first_row >= buffer &&
         first_row - buffer + ScanlineBytes(plane) <= frame.total_size;
}

}  // namespace

const char* LayoutMisfit(const camera_image_t& frame, FrameLayout need) {
  if (const char* misfit = FrameMisfit(frame)) return misfit;
  switch (need) {
    case FrameLayout::kPlanes:
      return nullptr;
    case FrameLayout::kLumaWideChroma:
      return frame.planes[1].stride >= frame.planes[0].width
                 ? nullptr
                 : "the chroma's rows lie closer than the luma's width";
    case FrameLayout::kLumaWidePairs:
      return frame.planes[1].width >= frame.planes[0].width
                 ? nullptr
                 : "the chroma's rows are narrower than the luma's";
    case FrameLayout::kAtBuffer:
      return std::ranges::all_of(
                 frame.planes,
                 [&](const camera_plane_t& plane) { return LiesInBuffer(frame, plane); })
                 ? nullptr
                 : "a plane does not lie within the frame's buffer";
    case FrameLayout::kChromaBehind:
      return ChromaBehindBytes(frame) ? nullptr : "the chroma does not follow the luma's rows";
    case FrameLayout::kOneBlock:
    case FrameLayout::kPacked:
      break;
  }
  if (frame.planes[1].stride != frame.planes[0].stride || !ChromaBehindBytes(frame))
    return "the chroma does not follow the luma's rows at their stride";
  if (need == FrameLayout::kPacked && frame.planes[0].offset != 0) {
    return "the luma does not start at its base";
  }
  return nullptr;
}

std::optional<uint64_t> ChromaBehindBytes(const camera_image_t& frame) {
  const auto& [luma, chroma] = frame.planes;
  const uint64_t luma_bytes = ScanlineBytes(luma);
  const bool behind =
      luma.base && chroma.base && FirstRowAddress(chroma) == FirstRowAddress(luma) + luma_bytes;
  if (!behind) return std::nullopt;
  return luma_bytes + ScanlineBytes(chroma);
}

FrameBlock FrameBlock::HeldBy(const camera_image_t& frame) {
  const auto& [luma, chroma] = frame.planes;
  if (chroma.stride != luma.stride || !ChromaBehindBytes(frame)) return {};
  return {luma.stride, luma.scanlines, chroma.scanlines};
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
  const auto scaled = [&](uint64_t value) {
    value *= scale;
    fits &= value <= UINT32_MAX;
    return uint32_t(value);
  };
  const auto& [luma, chroma] = frame.planes;
  camera_image_t layout = {};
  auto& [to_luma, to_chroma] = layout.planes;
  to_luma = {.stride = scaled(luma.stride),
             .scanlines = scaled(luma.scanlines),
             .width = scaled(luma.width),
             .height = scaled(luma.height)};
  // Rows of pairs up to the luma's width, whatever its stride (camera_image.h): of an odd width,
  // half of a last pair that the frame holds whole, whose second byte a luma's stride of just the
  // width would not hold. The scaled chroma covers the scaled picture, an odd one included.
  to_chroma = {
      .stride = to_luma.stride,
      .width = std::max(scaled(std::min(chroma.width, luma.width)), PairWidth(to_luma.width))};
  to_chroma.height = std::max(scaled(chroma.height), ChromaRows(to_luma));
  to_chroma.scanlines = std::max(scaled(chroma.scanlines), to_chroma.height);
  for (camera_plane_t& plane : layout.planes) {
    const uint64_t size = ScanlineBytes(plane);
    plane.size = uint32_t(size);
    fits &= size <= UINT32_MAX;
  }
  const uint64_t total = uint64_t{to_luma.size} + to_chroma.size;
  layout.total_size = uint32_t(total);
  fits &= total <= UINT32_MAX;
  return fits ? std::optional(layout) : std::nullopt;
}

void PlaceFrame(camera_image_t& layout, void* buffer) {
  layout.buffer = buffer;
  layout.planes[0].base = static_cast<uint8_t*>(buffer);
  layout.planes[1].base = layout.planes[0].base + layout.planes[0].size;
}

namespace {

void CopyPlane(const camera_plane_t& from, const camera_plane_t& to) {
  const uint32_t rows = std::min(from.scanlines, to.scanlines);
  if (from.stride == to.stride) {
    std::copy_n(RowOf(from), size_t{from.stride} * rows, RowOf(to));
    return;
  }
  const uint32_t row_bytes = std::min(from.stride, to.stride);
  for (uint32_t y = 0; y < rows; ++y) std::copy_n(RowOf(from, y), row_bytes, RowOf(to, y));
}

}  // namespace

void CompleteChroma(const camera_image_t& frame, uint32_t from, uint32_t rows) {
  const camera_plane_t& chroma = frame.planes[1];
  rows = std::min(rows, chroma.height);
  for (uint32_t y = 0; y < rows; ++y) {
    uint8_t* const row = RowOf(chroma, y);
    for (uint32_t x = from; x < chroma.width; ++x) row[x] = x < 2 ? kNeutralChroma : row[x - 2];
  }
  for (uint32_t y = rows; y < chroma.height; ++y) {
    uint8_t* const row = RowOf(chroma, y);
    if (y == 0) {
      std::fill_n(row, chroma.width, kNeutralChroma);
    } else {
      std::copy_n(RowOf(chroma, y - 1), chroma.width, row);
    }
  }
}

void CopyFrame(const camera_image_t& source, const camera_image_t& destination) {
  for (int i = 0; i < 2; ++i) CopyPlane(source.planes[i], destination.planes[i]);
}

namespace {

// Each plane's picture, as far as both planes hold it.
void CopyPictures(const camera_image_t& source, const camera_image_t& destination) {
  for (int i = 0; i < 2; ++i) {
    const camera_plane_t &from = source.planes[i], &to = destination.planes[i];
    const uint32_t width = std::min(from.width, to.width);
    for (uint32_t y = 0; y < std::min(from.height, to.height); ++y) {
      std::copy_n(RowOf(from, y), width, RowOf(to, y));
    }
  }
}

}  // namespace

void CopyPicture(const camera_image_t& source, const camera_image_t& destination) {
  CopyPictures(source, destination);
  const camera_plane_t &from = source.planes[1], &to = destination.planes[1];
  CompleteChroma(destination, std::min(from.width, to.width), std::min(from.height, to.height));
}

FrameCopy PlaceCopy(const camera_image_t& source, const camera_image_t& layout, uint64_t bytes) {
  FrameCopy copy = {layout, TryCalloc<uint8_t>(std::max<uint64_t>(bytes, layout.total_size))};
  if (!copy.pixels) return {};
  PlaceFrame(copy.frame, copy.pixels.get());
  copy.frame.extra = source.extra;
  return copy;
}

FrameCopy CopyInto(const camera_image_t& source, const camera_image_t& layout) {
  FrameCopy copy = PlaceCopy(source, layout, layout.total_size);
  if (copy.pixels) CopyFrame(source, copy.frame);
  return copy;
}

FrameForReader::FrameForReader(const camera_image_t& frame, FrameLayout need) {
  if (!LayoutMisfit(frame, need)) {
    frame_ = &frame;
  } else if (const auto layout = FrameFits(frame) ? PackedLayout(frame) : std::nullopt) {
    copy_ = CopyInto(frame, *layout);
  }
}

void FrameForReader::Deliver(const camera_image_t& to) const {
  if (copied()) CopyPictures(copy_.frame, to);
}

}  // namespace vxcam
