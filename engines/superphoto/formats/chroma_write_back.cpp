#include "engines/superphoto/formats/chroma_write_back.h"

#include "engines/superphoto/formats/byte_mover.h"
#include "engines/superphoto/runtime/log.h"

namespace vxcam::superphoto {
namespace {

constexpr uint8_t kNeutral = 128;
constexpr int kStrip = 1024;  // enlarged samples that are made at a time; even

// Every chroma row, from its pair `first` to the end of its padding.
void FillRowsFrom(FrameView frame, int first) {
  const int skipped = first * LayoutOf(frame.format).cb.step;
  for (int i = 1; i < 3 && frame.planes[i]; ++i) {
    const int length = frame.format == VD_YUV_422SP ? frame.strides[i] / 2 : frame.strides[i];
    FillPlane(
        Plane(frame.planes[i] + skipped, length - skipped, frame.height / 2, frame.strides[i]),
        kNeutral);
  }
}

// What follows the rows of each I420 plane, up to the next plane or the end of the frame.
void FillPlaneEnds(FrameView frame) {
  const ptrdiff_t plane_bytes = frame.planes[2] - frame.planes[1];
  for (int i = 1; i < 3; ++i) {
    uint8_t* const rows_end = frame.planes[i] + ptrdiff_t{frame.height / 2} * frame.strides[i];
    std::fill(rows_end, frame.planes[i] + plane_bytes, kNeutral);
  }
}

// Of a 4:2:2 semi-planar frame: each odd row, and the last of an odd height, is the row above.
void RepeatEvenRows(FrameView frame) {
  const int length = frame.strides[1] / 2;
  const Plane even(frame.planes[1], length, frame.height / 2, frame.strides[1]);
  CopyPlane(even, Plane(even.data + length, length, even.height, even.stride));
  uint8_t* const last = frame.planes[1] + ptrdiff_t{frame.height - 1} * length;
  if (frame.height % 2 == 1) std::copy_n(last - length, length, last);
}

// The end of an I420 plane holds the chroma of the extra rows where there are any, which are left
// alone; otherwise it is what rounding leaves over.
void CompleteChroma(FrameView frame, int extra_rows) {
  FillRowsFrom(frame, frame.width / 2);
  if (frame.format == VD_YUV_I420 && extra_rows == 0) FillPlaneEnds(frame);
  if (frame.format == VD_YUV_422SP) RepeatEvenRows(frame);
}

// Samples first ... first + count - 1 of row y of the plane at twice its size; `first` is even.
// `out` has room for an even count. The plane's last column and last row are never interpolated.
void EnlargeRow(ConstPlane plane, bool interpolate, int y, int first, int count,
                uint8_t* __restrict out) {
  interpolate = interpolate && y / 2 < plane.height - 1;
  const int start = std::min(first / 2, plane.width - 1);
  const uint8_t* upper = plane.ClampedRow(y / 2) + start;
  const uint8_t* lower = interpolate && y % 2 == 1 ? upper + plane.stride : upper;
  const int reach = interpolate ? 1 : 0;
  const int inner = std::min((count + 1) / 2, plane.width - 1 - start);
  for (int x = 0; x < inner; ++x) {
    const int left = upper[x] + lower[x];
    out[2 * x] = uint8_t(left >> 1);
    out[2 * x + 1] = uint8_t((left + upper[x + reach] + lower[x + reach]) >> 2);
  }
  if (2 * inner < count) std::fill(out + 2 * inner, out + count, lower[inner]);
}

void WriteEnlarged(ConstPlane u, ConstPlane v, FrameView frame) {
  const bool interpolate = frame.format != VD_YUV_NV12;
  const int pairs = frame.width / 2;
  uint8_t u_strip[kStrip], v_strip[kStrip];
  for (int y = 0; y < frame.height / 2; ++y) {
    for (int x = 0; x < pairs; x += kStrip) {
      const int count = std::min(kStrip, pairs - x);
      EnlargeRow(u, interpolate, y, x, count, u_strip);
      EnlargeRow(v, interpolate, y, x, count, v_strip);
      MoveChroma(ConstFrameView::OfChroma({u_strip, count, 1}, {v_strip, count, 1}),
                 frame.ChromaWindow({2 * x, 2 * y, 2 * count, 2}));
    }
  }
}

}  // namespace

void vdSetUVData(ConstPlane u, ConstPlane v, const _VDYUVImage& output, int extra_rows,
                 int extra_bytes) {
  if (!HasChromaArea(output.format) || output.height < 2) return;
  const FrameView frame = PaddedView<uint8_t>(output, extra_bytes, extra_rows);
  MoveChroma(ConstFrameView::OfChroma(u, v), frame);
  CompleteChroma(frame, extra_rows);
}

void vdCompleteChroma(const _VDYUVImage& output, int extra_rows, int extra_bytes) {
  if (!HasChromaArea(output.format) || output.height < 2) return;
  CompleteChroma(PaddedView<uint8_t>(output, extra_bytes, extra_rows), extra_rows);
}

void vdSetUVDataFromHalf(ConstPlane u, ConstPlane v, const _VDYUVImage& output, int extra_rows,
                         int extra_bytes) {
  if (!HasChromaArea(output.format) || output.format == VD_YUV_422SP || output.height < 2) return;
  if (output.format == VD_YUV_NV21) VX_LOGI("VD_YUV_NV21\n");
  const FrameView frame = PaddedView<uint8_t>(output, extra_bytes, extra_rows);
  const FbRect used =
      Intersect(Intersect(u.bounds(), v.bounds()), {0, 0, frame.width / 4, frame.height / 4});
  if (!u || !v || IsEmpty(used)) {
    FillRowsFrom(frame, 0);
  } else {
    WriteEnlarged(u.Crop(used), v.Crop(used), frame);
  }
  CompleteChroma(frame, extra_rows);
}

}  // namespace vxcam::superphoto
