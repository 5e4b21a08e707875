// The 8-connected regions of a mask, found in one pass over its runs.
//
// At most 30,000 regions exist at a time and 99,999 runs are recorded. What goes beyond that
// belongs to no region, and is neither filled nor labelled.
#pragma once

#include <optional>
#include <span>

#include "engines/common/plane.h"
#include "vxcam/superphoto_image.h"

namespace vxcam::superphoto {

// The bytes of work area that vdLabelBlobs needs, at any alignment.
constexpr int vdGetBlobLabelMemorySize() { return 3'960'016; }

struct FilledBlobs {
  int count = 0;
  int max_width = -1;  // of their bounding boxes
  int max_height = -1;
};

// Sets to `value` each region of zeros that touches no edge and whose bounding box covers at most
// a sixteenth of the mask.
FilledBlobs vdLabelBlobs(Plane mask, uint8_t value, uint8_t* work);

struct _VDBlobStats {
  _VDRect box;
  int pixels;
  int longer_side;
  int shorter_side;
  int box_area;
  int64_t sum;  // of the source's values
  int mean;
};

// Numbers the regions of non-zero pixels 1, 2, ... (modulo 256) in `labels`, which is 0 elsewhere,
// and describes as many as `stats` holds. Returns how many there are; nothing, with nothing
// written, when memory runs out. The planes have one size and do not overlap.
std::optional<int> vdLabelRegions(ConstPlane source, Plane labels, std::span<_VDBlobStats> stats);

}  // namespace vxcam::superphoto
