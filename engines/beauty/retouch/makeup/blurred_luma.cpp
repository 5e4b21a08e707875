/*
 * Copies the luma under a rectangle, pixel for pixel, into a plane of its own and blurs that copy
 * in place, so the picture is read but not changed; format and bounds are checked before memory is
 * taken.
 */
#include "engines/beauty/retouch/makeup/blurred_luma.h"

#include "engines/beauty/image/box_filter.h"
#include "engines/beauty/image/extract_plane.h"

namespace vxcam::beauty {

FbStatus FbCopyRectBlurred(FbHeap* heap, const FbImage& image, FbRect rect, int side,
                           OwnedPlane* blurred) {
  if (!IsMeasuredFormat(image.format)) return kFbUnsupported;
  if (!FbRectInside(rect, image.width, image.height)) return kFbBadArgument;
  OwnedPlane copy = OwnedPlane::Allocate(heap, rect.width, rect.height);
  if (!copy) return kFbNoMemory;
  SampleChannel(YccView::Of(image).y, {rect.x, rect.y}, 1, 1, copy.view());
  if (FbStatus status = FbBoxFilterRepeat(heap, copy.view(), side, kSofteningPasses)) return status;
  *blurred = std::move(copy);
  return kFbOk;
}

}  // namespace vxcam::beauty
