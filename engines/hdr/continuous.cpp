/*
 * Turns registered frames, dark ones in slot 0 and light ones in slot 1, into output pictures. A
 * full pair is aligned, merged and rendered; an odd frame brings back the last picture or, at the
 * start, is rendered alone. latest_ and previous_ are two buffers that swap after each successful
 * render, and later merges are averaged with the older picture. The result is a view into one of
 * them, so a later render may overwrite it.
 */
#include "engines/hdr/continuous.h"

#include "engines/hdr/aligner.h"
#include "engines/hdr/merge.h"

namespace vxcam::hdr {
namespace {

// `rect` moved by (dx, dy), but no further than the image reaches.
FbImage MovedView(const FbImage& image, FbRect rect, int dx, int dy) {
  // The upper limit is rounded down to even, since an odd offset would pair chroma bytes wrongly.
  rect.x = std::clamp(rect.x + dx, 0, (image.width - rect.width) & ~1);
  rect.y = std::clamp(rect.y + dy, 0, (image.height - rect.height) & ~1);
  return CropImage(image, rect);
}

void AverageInto(Plane target, ConstPlane other) {
  for (int y = 0; y < target.height; ++y) {
    uint8_t* row = target.Row(y);
    const uint8_t* other_row = other.Row(y);
    // The sum is an int, so 255 + 255 does not wrap; halves round down, 10 and 13 giving 11.
    for (int x = 0; x < target.width; ++x) row[x] = (row[x] + other_row[x]) >> 1;
  }
}

}  // namespace

FbStatus Continuous::Open(FbHeap* heap, GT_FMT format, int width, int height) {
  // Even, so 1080 rows give 27, then 26. A side under 80 gives 0, and the blend then moves nothing
  // along it.
  margin_ = {width / 40 & ~1, height / 40 & ~1};
  for (Frame* frame : {&frames_[0], &frames_[1], &latest_, &previous_}) {
    if (FbStatus status = frame->HdrImageCreate(heap, WorkingFormat(format), width, height))
      return status;
  }
  return kFbOk;
}

FbRect Continuous::HdrMarginView(const FbImage& output) const {
  const FbImage& full = frames_[0].view;
  return CentredRect(output, std::min(full.width - 4 * margin_.x, output.width),
                     std::min(full.height - 4 * margin_.y, output.height));
}

// A failure leaves the latest picture as it was.
FbStatus Continuous::Render(HdrStageContext& context, const FbImage& source, OverlayStyle style) {
  const FbImage before = previous_.view;
  // The buffer regains its full size first, because its last crop may be smaller than this source.
  previous_.Uncrop();
  previous_.view = CropImage(previous_.view, {0, 0, source.width, source.height});
  if (FbStatus status = AlgOverlay(context, source, style, previous_.view)) {
    previous_.view = before;
    return status;
  }
  std::swap(latest_, previous_);
  ++rendered_;
  return kFbOk;
}

FbStatus Continuous::MergePair(HdrStageContext& context, OverlayStyle style) {
  FbImage dark = frames_[0].view, light = frames_[1].view;
  FaceList faces;
  if (FbStatus status = AlignImages(context.heap, dark, light, margin_, context.scale_shift))
    return status;
  if (FbStatus status = ApplyHdr(context, dark, light, &faces)) return status;
  return Render(context, light, style);
}

// The two pictures meet half way, and their mean replaces the older one. They move by even
// steps, so every byte meets its counterpart, interleaved pixels and chroma samples alike.
FbStatus Continuous::BlendWithPrevious(FbHeap* heap) {
  const GT_FMT format = latest_.view.format;
  const FbRect a = HdrMarginView(previous_.view), b = HdrMarginView(latest_.view);
  const int width = std::min(a.width, b.width), height = std::min(a.height, b.height);
  const FbRect older = CentredRect(previous_.view, width, height);
  const FbRect newer = CentredRect(latest_.view, width, height);

  FbPoint shift;
  if (FbStatus status = MeasureShift(heap, CropImage(previous_.view, older),
                                     CropImage(latest_.view, newer), &shift))
    return status;
  shift = {std::clamp(shift.x, -margin_.x, margin_.x), std::clamp(shift.y, -margin_.y, margin_.y)};
  // The two moves add up to the shift rounded down to even: for 7, the older picture moves 4 and
  // the newer one -2, 6 in all; for -5, they move -2 and 4.
  const FbPoint half = {shift.x >> 1 & ~1, shift.y >> 1 & ~1};
  shown_ = MovedView(previous_.view, older, (shift.x - half.x) & ~1, (shift.y - half.y) & ~1);
  const FbImage moved = MovedView(latest_.view, newer, -half.x, -half.y);
  for (int i = 0; i < PlaneCount(format); ++i)
    AverageInto(PlaneBytes(shown_, i), PlaneBytes(moved, i));
  return kFbOk;
}

FbStatus Continuous::Process(HdrStageContext& context, OverlayStyle style, const FbImage** result) {
  const bool pair_complete = registered_ % 2 == 0;
  if (pair_complete) {
    if (FbStatus status = MergePair(context, style)) return status;
  } else if (registered_ == 1 || rendered_ == 0) {
    if (FbStatus status = Render(context, frames_[0].view, style)) return status;
  }
  shown_ = CropImage(latest_.view, HdrMarginView(latest_.view));
  // With a call after each frame, the second frame brings the first merge while the older picture
  // is still a single exposure; the fourth is the first to have two merges to blend.
  if (pair_complete && registered_ >= 4 && rendered_ >= 2) {
    if (FbStatus status = BlendWithPrevious(context.heap)) return status;
  }
  *result = &shown_;
  return kFbOk;
}

}  // namespace vxcam::hdr
