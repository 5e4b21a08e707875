// Where the eye sits on the templates that are laid on by a mesh. The painter draws to these.
#pragma once

#include "engines/beauty/geometry/eye_mesh.h"

namespace vxcam::beauty {

struct Canvas {
  MeshKind mesh;
  int width;
  int height;
  // In the order of kEyeContours: the left eye as drawn, then the right one on the mirror image.
  FbPoint contours[12];
};

// clang-format off
inline constexpr Canvas kLashCanvas = {MeshKind::kLashes, 415, 310, {
    {414, 215}, {289, 215}, {165, 213}, {71, 192}, {161, 149}, {300, 151},
    {0, 215}, {115, 151}, {253, 149}, {343, 192}, {249, 213}, {125, 215}}};

inline constexpr Canvas kShadowCanvas = {MeshKind::kShadow, 150, 102, {
    {131, 68}, {104, 76}, {77, 80}, {52, 67}, {71, 51}, {108, 49},
    {19, 68}, {42, 49}, {79, 51}, {98, 67}, {73, 80}, {46, 76}}};
// clang-format on

// Both eyes' contours in their slots.
constexpr Landmarks ContoursOf(const Canvas& canvas) {
  Landmarks points = {};
  for (int i = 0; i < 12; ++i) points[kEyeContours[i]] = canvas.contours[i];
  return points;
}

}  // namespace vxcam::beauty
