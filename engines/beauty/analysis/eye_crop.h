// An eye square as an upright picture of a fixed width, and the way back to the image.
#pragma once

#include "engines/beauty/context/faces.h"
#include "engines/common/ycc_view.h"

namespace vxcam::beauty {

inline constexpr int kEyeCropWidth = 100;

// An eye that is upside down is only flipped: it is symmetric enough. The square lies in the image.
// kFbBadArgument when it is too flat to give a row, or kFbNoMemory.
FbStatus SampleEye(FbHeap* heap, Channel luma, FbRect square, Orientation orientation,
                   OwnedPlane* crop);

// Ties the rows of a crop that are left below the brow, the cut, to the image.
class CutFrame {
 public:
  CutFrame(FbRect square, Orientation orientation, int first_row, int rows);

  // False when the cut covers no pixel of the image; nothing else may be asked then.
  explicit operator bool() const { return rows_ > 0; }

  FbRect region() const { return region_; }

  FbPoint PointInImage(FbPoint point) const;
  int LengthInImage(int length) const;
  int RowInImage(int row) const;  // a column when the face lies on its side

  FbPoint PointInCut(FbPoint point) const;
  int LengthInCut(int length) const;

 private:
  int depth() const { return IsSideways(orientation_) ? region_.width : region_.height; }
  int longer_side() const { return std::max(region_.width, region_.height); }

  Orientation orientation_;
  FbRect region_;
  int rows_;  // the region's depth in crop pixels
};

}  // namespace vxcam::beauty
