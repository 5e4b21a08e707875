/*
 * Builds a filled box under the eye, turns it, and returns that mask with the even rectangle where
 * it goes.
 */
#include "engines/beauty/templates/placement.h"

#include "engines/beauty/geometry/plane_rotation.h"
#include "engines/beauty/geometry/points.h"

namespace vxcam::beauty {

FbStatus FbTemplatePlace(FbHeap* heap, FbRect eye, int angle, Placement& placement) {
  placement = {};
  // An eye of 100 x 100 at the origin gives a drop of 75 and the box {-25, 75, 150, 74}.
  const int drop = eye.height - eye.height / 4;
  const FbRect box = {eye.x - eye.width / 4, eye.y + drop, (eye.width + eye.width / 2) & ~1,
                      drop & ~1};
  if (IsEmpty(box)) return kFbBadArgument;

  const OwnedPlane solid = OwnedPlane::Filled(heap, box.width, box.height, 255);
  if (!solid) return kFbNoMemory;
  OwnedPlane turned;
  const FbStatus status = FbRotatePlane(heap, solid.view(), -NormalizeDegrees(angle), turned);
  if (status != kFbOk) return status;
  // Turned sides may be odd; the last column or row is then cut off.
  const int width = turned.view().width & ~1;
  const int height = turned.view().height & ~1;
  placement.mask = OwnedPlane::CopyOf(heap, turned.view().Crop({0, 0, width, height}));
  if (!placement.mask) return kFbNoMemory;

  // Only the mask has been turned so far, so the box's centre must still travel round the eye's.
  const FbPoint centre = Rotate(Centre(box), Centre(eye), Rotation::Clockwise(angle));
  placement.rect = {(centre.x - width / 2) & ~1, (centre.y - height / 2) & ~1, width, height};
  return kFbOk;
}

}  // namespace vxcam::beauty
