// All that differs between the detectors of the two entry points.
#pragma once

#include "vxcam/face_detector.h"

namespace vxcam::face {

// The vertical margin and step of a window, as a share of its side.
inline constexpr int kVerticalMarginQ10 = 49;

struct Variant {
  int horizontal_margin_q10;
  bool releases_heap;
  bool scores_faces;  // offers the confidence, the eye scores and FdDetectEx
  // Eyes are searched in half profiles and very dark scenes too, and may be smoothed to a place
  // outside their face.
  bool lenient_eyes;
  // Video: the body below a face widens from the face's own width, instead of being a rectangle.
  bool tapered_body;
  // Video: a face vouches for the size range once it was detected twice, not once it is old enough.
  bool size_range_by_hits;
};

inline constexpr Variant kBeautyVariant = {.horizontal_margin_q10 = 49, .lenient_eyes = true};
inline constexpr Variant kHdrVariant = {.horizontal_margin_q10 = 97,
                                        .releases_heap = true,
                                        .scores_faces = true,
                                        .tapered_body = true,
                                        .size_range_by_hits = true};

}  // namespace vxcam::face
