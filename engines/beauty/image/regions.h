// The 8-connected components of a mask.
#pragma once

#include "engines/common/plane.h"

namespace vxcam::beauty {

// The bytes of FbRegion::mask.
enum RegionPixel : uint8_t {
  kRegionOutside = 0,
  kRegionForeign = 1,  // has the value, but belongs to another component
  kRegionRim = 2,      // has another value and touches the component
  kRegionOwn = 3,
};

// One component. All coordinates are those of the labelled plane.
struct FbRegion {
  int count() const { return points.size(); }
  FbRect box() const { return {left, top, right - left + 1, bottom - top + 1}; }

  int left = 0;  // the bounding box, inclusive
  int top = 0;
  int right = 0;
  int bottom = 0;
  OwnedPlane mask;            // a RegionPixel for each pixel of the box
  HeapArray<FbPoint> points;  // breadth first from its last pixel in scan order
  bool candidate = true;
  bool mark = false;

  // Left to the caller that matches regions with faces.
  int overlap_count = 0;
  int best_face = -1;
};

// Owns regions. Appending moves them: keep no pointer across it.
class RegionList {
 public:
  [[nodiscard]] bool Append(FbHeap* heap, FbRegion region);

  int size() const { return slots_ ? size_ : 0; }
  bool empty() const { return size() == 0; }
  FbRegion* begin() const { return slots_.begin(); }
  FbRegion* end() const { return begin() + size(); }
  FbRegion& operator[](int index) const { return slots_[index]; }

 private:
  HeapArray<FbRegion> slots_;
  int size_ = 0;
};

// Appends the components of the pixels equal to `value` within `rect`, in the order of their last
// rows; those that end in one row come in the order in which the scan began them.
// kFbNothingDone when there is none (or no row), kFbBadArgument for a rectangle without columns
// or not inside. After kFbNoMemory the list holds the regions completed so far.
FbStatus FbLabelRegions(FbHeap* heap, ConstPlane plane, RegionList* regions, FbRect rect,
                        uint8_t value);
inline FbStatus FbLabelRegions(FbHeap* heap, ConstPlane plane, RegionList* regions, uint8_t value) {
  return FbLabelRegions(heap, plane, regions, plane.bounds(), value);
}

// Of the unmarked candidates, marks those with more than `limit` pixels and dismisses the others.
// When none is that large, nothing changes and the result is kFbNothingDone. An empty list is
// kFbOk.
FbStatus FbRegionsMarkLarge(RegionList* regions, int limit);

}  // namespace vxcam::beauty
