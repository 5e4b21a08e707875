// Arithmetic on gray planes, sample by sample and in place.
#pragma once

#include "engines/common/plane.h"
#include "engines/common/rect.h"

namespace vxcam::beauty {

// Sets as much of `rect` as lies in the plane.
inline void FillWithin(Plane plane, FbRect rect, uint8_t value) {
  FillPlane(plane.Crop(Intersect(rect, plane.bounds())), value);
}

// Each sample becomes change(sample).
template <typename Change>
void TransformPlane(Plane plane, Change change) {
  for (int y = 0; y < plane.height; ++y) {
    uint8_t* row = plane.Row(y);
    for (int x = 0; x < plane.width; ++x) row[x] = uint8_t(change(row[x]));
  }
}

// Each sample becomes combine(sample, that of `other`). `other` is at least as large.
template <typename Combine>
void CombinePlanes(Plane plane, ConstPlane other, Combine combine) {
  for (int y = 0; y < plane.height; ++y) {
    uint8_t* row = plane.Row(y);
    const uint8_t* other_row = other.Row(y);
    for (int x = 0; x < plane.width; ++x) row[x] = uint8_t(combine(row[x], other_row[x]));
  }
}

inline void MultiplyPlanes(Plane plane, ConstPlane factors_q8) {
  CombinePlanes(plane, factors_q8, [](int sample, int factor) { return sample * factor >> 8; });
}

template <typename Predicate>
int CountSamples(ConstPlane plane, Predicate counts) {
  int count = 0;
  for (int y = 0; y < plane.height; ++y) {
    count += int(std::count_if(plane.Row(y), plane.Row(y) + plane.width, counts));
  }
  return count;
}

}  // namespace vxcam::beauty
