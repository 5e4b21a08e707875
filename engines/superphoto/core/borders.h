// Fills the border of a picture, which a merge has left out, from one frame.
#pragma once

#include "engines/superphoto/merge/job.h"

namespace vxcam::superphoto {

// Outside `rect`, through the table of a merge of `count` frames; without one nothing is written.
// The planes have one size.
void vdApplyCurveOutsideRect(ConstPlane source, Plane destination, int count, _VDRect rect,
                             MergeTable table);

// In the source's pixels.
struct BorderBands {
  int left;
  int right;
  int top;
  int bottom;
};

// Into a destination that is a whole multiple of the source's size.
void vdResizeBorderBands(Plane destination, ConstPlane source, BorderBands bands);

}  // namespace vxcam::superphoto
