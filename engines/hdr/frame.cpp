/*
 * Lets the stages reach pixels in one way whatever the format, and creates, fills and crops the
 * frames they work on. Components resolves a format into three channels, each with its own start,
 * stride and step. HdrImageCopyIn brings a frame in and, when the formats differ, splits
 * interleaved chroma on the way.
 */
#include "engines/hdr/frame.h"

#include "engines/common/numeric.h"
#include "engines/hdr/strips.h"
#include "platform/trace.h"

namespace vxcam::hdr {
namespace {

void SplitRow(const uint8_t* __restrict pairs, uint8_t* __restrict first,
              uint8_t* __restrict second, int count) {
  for (int x = 0; x < count; ++x) {
    first[x] = pairs[2 * x];
    second[x] = pairs[2 * x + 1];
  }
}

void CopySplittingChroma(const FbImage& source, const FbImage& destination) {
  CopyPlane(LumaPlane(source), LumaPlane(destination));
  const bool u_first = source.format == kFbFormatNv12;
  const Plane pairs = PlaneBytes(source, 1);
  // NV12 stores U before V and NV21 the reverse, so the first byte of a pair goes to plane 1 or to
  // plane 2.
  const Plane first = PlaneBytes(destination, u_first ? 1 : 2);
  const Plane second = PlaneBytes(destination, u_first ? 2 : 1);
  for (int y = 0; y < first.height; ++y)
    SplitRow(pairs.Row(y), first.Row(y), second.Row(y), first.width);
}

}  // namespace

Components::Components(const FbImage& image) : rgb_(IsRgb(image.format)) {
  if (!rgb_) {
    const YccView ycc = YccView::Of(image);
    channels_ = {ycc.y, ycc.cb, ycc.cr};
    return;
  }
  for (int i = 0; i < 3; ++i) {
    // BGR runs backwards, so R, channel 0, sits at byte 2.
    const int offset = image.format == kFbFormatRgb ? i : 2 - i;
    channels_[i] = {image.planes[0].data + offset, image.width, image.height,
                    image.planes[0].stride, 3};
  }
}

FbStatus Frame::HdrImageCreate(FbHeap* heap, GT_FMT format, int width, int height) {
  if (pixels_.Allocate(heap, AlignUp(width, 4), height, format) != kFbOk) return kFbNoMemory;
  // Keeps the width asked for, so that Uncrop hides the padding: 1001 pixels are stored as 1004
  // and shown as 1001.
  bounds_ = {0, 0, width, height};
  Uncrop();
  return kFbOk;
}

void HdrImageCopyIn(const FbImage& source, const FbImage& destination) {
  const TraceScope trace(__func__);
  const auto copy = source.format == destination.format ? CopyImage : CopySplittingChroma;
  ForEachBand({0, 0, source.width, source.height}, [&](FbRect rows, int) {
    copy(CropImage(source, rows), CropImage(destination, rows));
  });
}

FbRect CentredRect(const FbImage& image, int width, int height) {
  return {(image.width - width) / 2 & ~1, (image.height - height) / 2 & ~1, width, height};
}

FbImage CropToMapGrid(const FbImage& image, int scale_shift) {
  // A shift of 2 makes the sides multiples of 8: 1083 is cut to 1080, or 270 map pixels.
  const int mask = ~((2 << scale_shift) - 1);
  return CropImage(image, CentredRect(image, image.width & mask, image.height & mask));
}

}  // namespace vxcam::hdr
