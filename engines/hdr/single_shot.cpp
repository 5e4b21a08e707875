/*
 * Collects one or two frames as working copies, merges them once and draws the overlay into the
 * frame that does not hold the merged picture. Open comes first, because Register copies into the
 * images it allocates. From then on merged_ steers the flow: Process merges while it is negative
 * and afterwards goes straight to the overlay, with the merged frame as its source each time.
 */
#include "engines/hdr/single_shot.h"

#include "engines/hdr/aligner.h"
#include "engines/hdr/exposure.h"
#include "engines/hdr/merge.h"
#include "engines/hdr/resize.h"

namespace vxcam::hdr {
namespace {

constexpr int kAlignmentWork = 6;

void Outline(Plane luma, FbRect box) {
  const FbRect sides[] = {{box.x, box.y, box.width, 1},
                          {box.x, Bottom(box), box.width, 1},
                          {box.x, box.y, 1, box.height},
                          {Right(box), box.y, 1, box.height}};
  for (FbRect side : sides) FillPlane(luma.Crop(Intersect(side, luma.bounds())), 255);
}

}  // namespace

FbStatus SingleShot::Open(FbHeap* heap, GT_FMT format, int width, int height) {
  shape_ = {format, width, height};
  for (Frame& frame : frames_) {
    if (FbStatus status = frame.HdrImageCreate(heap, WorkingFormat(format), width, height))
      return status;
  }
  return kFbOk;
}

void SingleShot::Register(const FbImage& image) {
  // Starting over also undoes the crop that a merge left in the views, and it keeps the index
  // below at 0 or 1.
  if (registered_ == 2 || merged_ >= 0) {
    registered_ = 0;
    merged_ = -1;
    faces_ = {};
    for (Frame& frame : frames_) frame.Uncrop();
  }
  HdrImageCopyIn(image, frames_[registered_++].view);
}

FbStatus SingleShot::Merge(HdrStageContext& context) {
  FbImage& dark = frames_[0].view;
  FbImage& light = frames_[1].view;
  if (registered_ == 1 || (IsDark(dark) && IsDark(light))) {
    // Both frames are cropped alike, since one becomes the overlay's source and the other its
    // target.
    for (Frame& frame : frames_) frame.view = CropToMapGrid(frame.view, context.scale_shift);
    merged_ = 0;
    return kFbOk;
  }
  if (FbStatus status = AlignImages(context.heap, dark, light, {}, context.scale_shift))
    return status;
  if (FbStatus status = context.progress.Advance(kAlignmentWork)) return status;
  if (FbStatus status = ApplyHdr(context, dark, light, &faces_)) return status;
  // Set last, so that a failure or an abort above leaves the set unmerged.
  merged_ = 1;
  return kFbOk;
}

FbStatus SingleShot::Process(HdrStageContext& context, OverlayStyle style, bool outline_faces,
                             const FbImage** result) {
  // Drops the last call's output, so a result holds only until the next Process.
  converted_ = {};
  if (merged_ < 0) {
    if (FbStatus status = Merge(context)) return status;
  }
  const FbImage& picture = frames_[1 - merged_].view;
  if (FbStatus status = AlgOverlay(context, frames_[merged_].view, style, picture)) return status;
  if (outline_faces) {
    for (const HdrFaceHit& face : faces_.span()) Outline(LumaPlane(picture), face.rect);
  }
  if (!IsSemiPlanar420(shape_.format)) {
    *result = &picture;
    return kFbOk;
  }
  if (FbStatus status =
          converted_.HdrImageCreate(context.heap, shape_.format, shape_.width, shape_.height))
    return status;
  // The crop may have left the picture smaller than the caller's size, so this step also enlarges
  // it.
  HdrPlaneToInterleaved(picture, converted_.view);
  *result = &converted_.view;
  return kFbOk;
}

}  // namespace vxcam::hdr
