/*
 * Looks for faces on a copy of the frame scaled to 320 pixels on its longer side, then maps each
 * box back to the frame and scores it by its mean luma. Open has to succeed first, since it makes
 * the detector and keeps the heap from which HdrFaceSearch takes the copy. The detector is created
 * from a pool heap inside block_, so teardown runs in the reverse order.
 */
#include "engines/hdr/face_search.h"

#include <numeric>

#include "engines/face/detector/described_image.h"
#include "engines/hdr/resize.h"
#include "platform/trace.h"

namespace vxcam::hdr {
namespace {

constexpr int kSearchSide = 320;
constexpr int kIdealFaceLuma = 140;

// The plane must not be empty, as its area is the divisor; the search skips empty boxes before it
// calls this.
int MeanLevel(ConstPlane plane) {
  int sum = 0;
  for (int y = 0; y < plane.height; ++y)
    sum = std::accumulate(plane.Row(y), plane.Row(y) + plane.width, sum);
  return sum / (plane.width * plane.height);
}

}  // namespace

FaceSearch::~FaceSearch() {
  if (detector_) detector_->ops->destroy(detector_);
  if (pool_) HeapRelease(pool_);
}

FbStatus FaceSearch::Open(FbHeap* heap) {
  constexpr FdParams kParams = {.size = sizeof(FdParams),
                                .flags = kFdFlagColour,
                                .regionWidthPercent = 90,
                                .regionHeightPercent = 90};
  heap_ = heap;
  // The detector's pool heap lays out its own records; it reads nothing that it has not written.
  block_ = HeapArray<uint8_t>::Allocate(heap, kBlockBytes);
  const bool opened = block_ && JuxHdr2(block_.data(), kBlockBytes, &pool_) == kFbOk &&
                      JuxHdr1(pool_, &kParams, &detector_) == kFbOk;
  return opened ? kFbOk : kFbNoMemory;
}

FaceList FaceSearch::HdrFaceSearch(const FbImage& frame, int most) const {
  const TraceScope trace(__func__);
  if (!detector_ || FamilyOf(frame.format) != FormatFamily::kYuv420) return {};
  const int64_t longer = std::max(frame.width, frame.height);
  // Even sides suit the halved chroma: 4000x3000 becomes 320x240, and a smaller frame is enlarged.
  const auto reduced = [&](int64_t side) { return int(side * kSearchSide / longer) & ~1; };
  OwnedImage copy;
  if (copy.Allocate(heap_, reduced(frame.width), reduced(frame.height), frame.format) != kFbOk ||
      HdrResize(frame, *copy) != kFbOk) {
    return {};
  }
  const FdImage image = face::DescribeImage(*copy);
  if (detector_->ops->detectStill(detector_, &image, nullptr, nullptr) != kFbOk) return {};

  const Plane luma = LumaPlane(*copy);
  const auto full_x = [&](int64_t x) { return int(x * frame.width / luma.width); };
  const auto full_y = [&](int64_t y) { return int(y * frame.height / luma.height); };
  FaceList faces;
  FdFace* face = nullptr;
  // A null face asks for the first one. `most` must not exceed kMaxFaces, the room in hits.
  while (faces.count < most && (face = detector_->ops->nextFace(detector_, face))) {
    const FbRect box = Intersect(face->rect, luma.bounds());
    if (IsEmpty(box)) continue;
    // A mean of 100 scores -40; 0 is the best score.
    faces.hits[faces.count++] = {
        {full_x(box.x), full_y(box.y), full_x(box.width), full_y(box.height)},
        -std::abs(kIdealFaceLuma - MeanLevel(luma.Crop(box)))};
  }
  return faces;
}

}  // namespace vxcam::hdr
