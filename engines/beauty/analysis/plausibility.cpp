/*
 * Rejects landmarks outside the image first, then turns the rest upright and requires every outer
 * lip point to lie strictly below the lowest point of the eye contours.
 */
#include "engines/beauty/analysis/plausibility.h"

namespace vxcam::beauty {

bool LandmarksArePlausible(const FbFace& face, const Landmarks& landmarks, Size image) {
  if (!FbLandmarksInImage(landmarks, image.width, image.height)) return false;
  const Landmarks upright = FbFaceUprightLandmarks(face, landmarks);
  int lowest_lid = 0;
  for (const int slot : kEyeContours) lowest_lid = std::max(lowest_lid, upright[slot].y);
  return FbLandmarksOrdered(upright) &&
         std::ranges::all_of(kOuterLips, [&](int slot) { return upright[slot].y > lowest_lid; });
}

}  // namespace vxcam::beauty
