// How the cheeks and jaw of one face are drawn toward its centre line.
#pragma once

#include <optional>

#include "engines/beauty/context/retouch_context.h"

namespace vxcam::beauty {

// A shift for each distance from the centre line. It peaks at 10/16 of `length` (at least 1) with
// the amplitude, but at most with a third of the length.
class FbBumpProfile {
 public:
  FbBumpProfile(int length, int64_t amplitude_q10);

  // 0 from the length on.
  int ShiftQ10(int distance) const;

 private:
  int length_;
  std::array<int32_t, 17> knots_q10_;
};

// In image coordinates; "upright" ones are turned about the face's centre to level the eyes.
struct Jaw {
  // Nothing for a face that cannot be reshaped: it lacks an eye square or a box that is done,
  // does not fit the image, or its eyes coincide or leave no room on their left.
  static std::optional<Jaw> Of(const PreparedImage& picture, const FbFaceWork& work);

  FbFaceBoxRecord box;
  int roll;
  FbPoint upright_origin;  // between the eyes
  int eye_distance;
  int left_reach;  // from the centre line
  int right_reach;
};

// Moves the grid nodes (source positions in Q8) that lie in the faces' boxes below the eyes away
// from the centre line, by up to 0.156 eye distances at level 255.
void FbMeshWarpApplyFaces(const RetouchContext& context, PlaneView<FbPoint> nodes);

}  // namespace vxcam::beauty
