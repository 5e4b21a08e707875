// How the bilateral filters cut rows 0 ... last into parts.
#pragma once

#include "engines/superphoto/runtime/parallel.h"

namespace vxcam::superphoto {

// The rows that a part of a nine-row filter reads. Neighbours share eight, so that the rows they
// store join without gap or overlap.
constexpr Range vdSplitBilateralData(Part part, int last) {
  const int step = last / part.count;
  const int first = part.index * step;
  return {first, part.index == part.count - 1 ? last : first + std::min(step + 7, last - first)};
}

constexpr Range vdSplitWeightData(Part part, int last) { return vdSplitRange(part, last); }
constexpr Range vdSplitRowsInclusive(Part part, int last) { return EvenShare(part, last); }

}  // namespace vxcam::superphoto
