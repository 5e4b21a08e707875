// A camera frame in memory: its record, and where its samples lie.
#pragma once

#include <array>

#include "engines/common/plane.h"
#include "engines/common/ycc_layout.h"
#include "vxcam/superphoto_image.h"

namespace vxcam::superphoto {

// A record that owns room for a 4:2:0 frame without padding. Its format is 0 until the caller sets
// it. Null on failure.
_VDYUVImage* vdCreateYUVImage(int width, int height);

// Frees such a record, if there is one, and clears the pointer.
void vdReleaseYUVImage(_VDYUVImage** image);

// The formats that keep their chroma after the luma plane.
constexpr bool HasChromaArea(int format) { return format >= VD_YUV_NV21 && format <= VD_YUV_I420; }

// The formats that weave luma and chroma into one plane.
constexpr bool IsWoven(int format) { return format == VD_YUV_YUYV || format == VD_YUV_UYVY; }

constexpr YccLayout LayoutOf(int format) {
  constexpr GT_FMT kCommonCodes[] = {kFbFormatNv21,   kFbFormatNv12, kFbFormatYuv422SemiPlanar,
                                     kFbFormatYuv420, kFbFormatYuyv, kFbFormatUyvy};
  if (!HasChromaArea(format) && !IsWoven(format)) return {};
  return YccLayoutOf(kCommonCodes[format - VD_YUV_NV21]);
}

// The bytes of a frame as FrameViewOf::Of lays it out, padding included: for I420 the luma rows and
// two planes of a quarter of them each, rounded down. Of an odd size, the last column and row have
// no chroma of their own; what a plane holds beyond its width / 2 by height / 2 samples is padding.
constexpr int64_t FrameBytes(int format, int width, int height, int extra_bytes = 0,
                             int extra_rows = 0) {
  if (IsWoven(format)) return 2 * int64_t{width} * height;
  const int64_t stride = int64_t{width} + extra_bytes;
  const int64_t luma = stride * (height + extra_rows);
  switch (format) {
    case VD_YUV_I420:
      return luma + 2 * (luma / 4);
    case VD_YUV_422SP:
      return luma + stride * height;
    default:
      return luma + stride * (height / 2);
  }
}

// One row of each plane of a frame, as its layout numbers them.
template <typename Byte>
using FrameRows = std::array<Byte*, 3>;

// Planes 1 and 2 always have one row for two luma rows: of a 4:2:2 semi-planar frame the view
// shows the even chroma rows. A plane that does not exist is null, with stride 0.
template <typename Byte>
struct FrameViewOf {
  // The padding is as in a _VDYUVImage; woven frames have none.
  static FrameViewOf Of(int format, Byte* data, int width, int height, int extra_bytes = 0,
                        int extra_rows = 0) {
    if (IsWoven(format)) return {format, width, height, {data}, {2 * width}};
    const int stride = width + extra_bytes;
    const ptrdiff_t luma_bytes = ptrdiff_t{height + extra_rows} * stride;
    FrameViewOf frame{format, width, height, {data, data + luma_bytes}, {stride, stride}};
    if (format == VD_YUV_422SP) frame.strides[1] = 2 * stride;
    if (format == VD_YUV_I420) {
      frame.planes[2] = frame.planes[1] + luma_bytes / 4;
      frame.strides[1] = frame.strides[2] = stride / 2;
    }
    return frame;
  }

  // The engine's working chroma, as an I420 frame without luma.
  static FrameViewOf OfChroma(PlaneView<Byte> u, PlaneView<Byte> v) {
    return {
        VD_YUV_I420, 2 * u.width, 2 * u.height, {{{}, u.data, v.data}}, {0, u.stride, v.stride}};
  }

  // The rows that serve luma row y. An odd last row borrows the chroma above it.
  FrameRows<Byte> Rows(int y) const {
    const ptrdiff_t chroma_y = std::max(std::min(y, height - 2), 0) / 2;
    return {planes[0] + ptrdiff_t{y} * strides[0], planes[1] + chroma_y * strides[1],
            planes[2] + chroma_y * strides[2]};
  }

  // The chroma of a rectangle of luma pixels, from the samples that its first pixel uses.
  FrameViewOf ChromaWindow(FbRect window) const {
    const ptrdiff_t left = (window.x >> 1) * (format == VD_YUV_I420 ? 1 : 2);
    FrameViewOf chroma{format, window.width, window.height, {}, {0, strides[1], strides[2]}};
    for (int i = 1; i < 3 && planes[i]; ++i) {
      const ptrdiff_t top = format == VD_YUV_422SP ? ptrdiff_t{window.y} * (strides[i] / 2)
                                                   : ptrdiff_t{window.y >> 1} * strides[i];
      chroma.planes[i] = planes[i] + top + left;
    }
    return chroma;
  }

  int format;  // a VDImageFormat
  int width;   // in luma pixels
  int height;
  FrameRows<Byte> planes;
  std::array<int, 3> strides;
};

using FrameView = FrameViewOf<uint8_t>;
using ConstFrameView = FrameViewOf<const uint8_t>;

// For the operations that are told the padding, and ignore the record's own.
template <typename Byte>
FrameViewOf<Byte> PaddedView(const _VDYUVImage& frame, int extra_bytes, int extra_rows) {
  return FrameViewOf<Byte>::Of(frame.format, frame.data, frame.width, frame.height, extra_bytes,
                               extra_rows);
}

}  // namespace vxcam::superphoto
