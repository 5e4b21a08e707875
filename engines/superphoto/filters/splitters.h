// The filters' own ways of cutting indices 0 ... last into parts; the even cut is the runner's.
#pragma once

#include "engines/superphoto/runtime/parallel.h"

namespace vxcam::superphoto {

// Disjoint shares that shrink along the queue, so that fast and slow cores finish together.
// Parts that are not queued get even shares.
Range vdSplitRangeGuided(Part part, int last);

// The rows that a part of a three-row filter reads. Neighbours share three rows, of which the
// upper part stores the first two.
Range vdSplitRange3x3(Part part, int last);

// The rows that a part of a five-row filter reads, `last` being one past the end both in the
// argument and in the result. A part stores all but the first two and the last two of its rows.
Range vdSplitRangeOverlap4(Part part, int last);

}  // namespace vxcam::superphoto
