// Fills the border of a picture, which a merge has left out, from one frame.
#pragma once

#include "engines/superphoto/merge/job.h"

namespace vxcam::superphoto {

// Outside `rect`, through the table of a merge of `count` frames; without one nothing is written.
// The planes have one size.
void vdApplyCurveOutsideRect(ConstPlane source, Plane destination, int count, _VDRect rect,
                             MergeTable table);

// Enlarges the four bands that run from the source's edges up to and including those of `inner`.
// Their inner edges move by the ratio of the two sizes, rounded down to a whole number.
void vdResizeBorderBands(Plane destination, ConstPlane source, _VDRect inner);

}  // namespace vxcam::superphoto
