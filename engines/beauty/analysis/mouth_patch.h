// The upright, reduced picture of a mouth that the lips and teeth are looked for in.
#pragma once

#include <optional>

#include "engines/beauty/context/faces.h"
#include "engines/beauty/geometry/face_regions.h"
#include "engines/beauty/image/rotated_patch.h"

namespace vxcam::beauty {

struct MouthPlace {
  MouthEstimate in_image;
  PatchGrid grid;  // about 1024 steps along the image's longer side; slight tilts count as none
  int face_width;  // in steps of the grid
};

// From the eye squares of a face in image coordinates. Nothing when a rectangle has no size.
std::optional<MouthPlace> LocateMouth(const FbFace& face, Size image);

// How much redder a patch is just below a pixel than just above it.
class RednessEdges {
 public:
  // Both are Cr, of one size.
  RednessEdges(ConstPlane raw, ConstPlane smoothed)
      : raw_(raw), smoothed_(smoothed), reach_((raw.height + 11) / 20) {}

  int At(int x, int y) const;

  // Of the rows first ... last of column x: the last with the steepest fall, and the first with
  // the steepest rise. `first` when there are no rows.
  int SteepestFall(int x, int first, int last) const;
  int SteepestRise(int x, int first, int last) const;

 private:
  ConstPlane raw_;
  ConstPlane smoothed_;
  int reach_;
};

}  // namespace vxcam::beauty
