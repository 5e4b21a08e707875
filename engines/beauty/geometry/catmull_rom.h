// Evenly spread points on a smooth curve through four others.
#pragma once

#include "engines/beauty/geometry/landmarks.h"

namespace vxcam::beauty {

// Fills `points` at equal distances along the three chords. The end points are not among them.
void FbCatmullRomPoints(const std::array<FbPoint, 4>& controls, std::span<FbPoint> points);

// Writes `count` points of a lid into the slots from `first_slot` on.
void CurvePoints(Landmarks& landmarks, LidSlots lid, int first_slot, int count);

inline void FbCurvePoints6(Landmarks& landmarks, LidSlots lid, int first_slot) {
  CurvePoints(landmarks, lid, first_slot, 6);
}
inline void FbCurvePoints3(Landmarks& landmarks, LidSlots lid, int first_slot) {
  CurvePoints(landmarks, lid, first_slot, 3);
}

}  // namespace vxcam::beauty
