/*
 * Copies a frame's chroma into separate U and V planes, whole, by bands or averaged to half size,
 * and strips the row padding from single planes. The functions that copy chroma wrap both sides in
 * frame views and leave the samples to MoveChroma; their windows count luma pixels, twice the
 * chroma size each way. The halving path reads the planes itself, through the layout of the
 * format. Threaded work is split by destination rows, so that no two parts write the same row.
 */
#include "engines/superphoto/formats/chroma_extraction.h"

#include "engines/superphoto/formats/byte_mover.h"
#include "engines/superphoto/runtime/records.h"
#include "vxcam/superphoto_yuv.h"

namespace vxcam::superphoto {
namespace {

// The luma pixels that rows of a chroma plane stand for.
FbRect PixelsOf(Range rows, int pairs) { return {0, 2 * rows.first, 2 * pairs, 2 * rows.size()}; }

// The frame's chroma, read as rows of `pairs` samples a component: semi-planar rows as 2 x pairs +
// extra_bytes long, I420 rows as unpadded. That is the frame's own layout (PaddedView) only for an
// even width without padding, and only the vector forms read through it; nothing in the engine
// calls them.
ConstFrameView ChromaRowsOf(const _VDYUVImage& frame, int pairs, int extra_bytes, int extra_rows) {
  ConstFrameView view = PaddedView<const uint8_t>(frame, extra_bytes, extra_rows);
  if (frame.format == VD_YUV_I420) {
    view.strides[1] = view.strides[2] = pairs;
  } else {
    // A 4:2:2 frame has a chroma row for every luma row, so a doubled stride skips every other
    // one: 320 pairs without extra bytes give 640 for NV12 and 1280 for 4:2:2.
    view.strides[1] = (2 * pairs + extra_bytes) * (frame.format == VD_YUV_422SP ? 2 : 1);
  }
  return view;
}

template <int kStep>
void AverageBlocks(const uint8_t* upper, const uint8_t* lower, uint8_t* __restrict out, int count) {
  for (int x = 0; x < count; ++x) {
    // kStep is the distance between samples of one component, 1 in a planar row and 2 in an
    // interleaved one. With 2, x = 1 averages offsets 4 and 6 of both rows.
    const int left = 2 * kStep * x, right = left + kStep;
    out[x] = uint8_t((upper[left] + upper[right] + lower[left] + lower[right]) >> 2);
  }
}

void HalveComponent(ConstFrameView frame, ComponentLayout component, Plane half, Range rows) {
  const auto average = component.step == 1 ? AverageBlocks<1> : AverageBlocks<2>;
  const int stride = frame.strides[component.plane];
  for (int y = rows.first; y <= rows.last; ++y) {
    const uint8_t* upper =
        frame.planes[component.plane] + ptrdiff_t{2 * y} * stride + component.offset;
    average(upper, upper + stride, half.Row(y), half.width);
  }
}

}  // namespace

void vdGetUVData(const _VDYUVImage& frame, Plane u, Plane v, int top, int row_offset, int row_count,
                 int left) {
  if (!HasChromaArea(frame.format) || row_count < 1 || u.width < 1) return;
  const auto source = PaddedView<const uint8_t>(frame, frame.extraBytesPerRow, frame.extraRows);
  MoveChroma(source.ChromaWindow({left, top + row_offset, 2 * u.width, 2 * row_count}),
             FrameView::OfChroma(u, v).ChromaWindow({0, row_offset, 2 * u.width, 2 * row_count}));
}

void vdGetUVDataNEON(const _VDYUVImage& frame, Plane u, Plane v, int extra_bytes, int extra_rows,
                     int threads) {
  if (!HasChromaArea(frame.format)) return;
  const ConstFrameView source = ChromaRowsOf(frame, u.width, extra_bytes, extra_rows);
  RunOrSpawn(threads, [&](Part part) {
    const Range rows = vdSplitRange(part, u.height - 1);
    if (rows.empty()) return;
    const FbRect band = PixelsOf(rows, u.width);
    MoveChroma(source.ChromaWindow(band), FrameView::OfChroma(u, v).ChromaWindow(band));
  });
}

void vdGetUVDataNEON_half(const _VDYUVImage& frame, Plane* u, Plane* v, int extra_bytes,
                          int extra_rows, int threads) {
  if (!HasChromaArea(frame.format)) return;
  const ConstFrameView source = ChromaRowsOf(frame, u->width, extra_bytes, extra_rows);
  const YccLayout layout = LayoutOf(frame.format);
  // Shrunk only after ChromaRowsOf has taken the row length from the full width, and before the
  // parts start, since they read the planes by reference.
  for (Plane* plane : {u, v}) *plane = {plane->data, plane->width / 2, plane->height / 2};
  RunOrSpawn(threads, [&](Part part) {
    const Range rows = vdSplitRange(part, u->height - 1);
    HalveComponent(source, layout.cb, *u, rows);
    HalveComponent(source, layout.cr, *v, rows);
  });
}

void vdCopyRowsUnpadded(ConstPlane source, Plane destination, int threads) {
  ForEachRange(source.height, threads, [&](Range rows) {
    const FbRect band{0, rows.first, source.width, rows.size()};
    CopyPlane(source.Crop(band), destination.Crop(band));
  });
}

}  // namespace vxcam::superphoto

using namespace vxcam;
using namespace vxcam::superphoto;

void vdSplitUVPlanes(const _VDYUVImage* frame, _VDGrayImage* u, _VDGrayImage* v,
                     int extraBytesPerRow, int extraRows) {
  if (!HasData(frame) || !u || !u->data || !v || !v->data) return;
  // A copy, so that the format can be replaced below without changing the caller's record.
  _VDYUVImage source = *frame;
  if (!HasChromaArea(source.format)) source.format = VD_YUV_I420;
  const bool planar = source.format == VD_YUV_I420;
  // Planar sizes come from the frame, so 640 x 480 gives 320 x 240 whatever the images say.
  // Otherwise u's size counts for both planes, and v's is not consulted.
  const int width = planar ? source.width / 2 : u->width;
  const int height = planar ? source.height / 2 : u->height;
  if (width < 1 || height < 1) return;

  MoveChroma(PaddedView<const uint8_t>(source, extraBytesPerRow, extraRows),
             FrameView::OfChroma({u->data, width, height}, {v->data, width, height}));
}
