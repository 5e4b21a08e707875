// The demo's photograph moved, scaled and turned, so that its face is where a test wants it.
#pragma once

#include "examples/picture/picture.h"

namespace vxcam::test {

// The face's square is two eye distances wide, with the eyes a quarter of the way down.
struct FacePlacement {
  FbRect box() const;                // the square before it is turned
  FbPoint eye(bool on_right) const;  // as the upright face is seen

  double x;  // of the centre
  double y;
  double side;
  double roll = 0;  // degrees clockwise
};

// Paints the photograph, about three faces wide and high, over part of the picture.
void DrawPortrait(Picture& picture, FacePlacement face);

// The photograph on a plain blue-gray wall.
Picture FaceScene(FacePlacement face, int width = 320, int height = 240);

// Intersection over union.
double Overlap(FbRect a, FbRect b);

}  // namespace vxcam::test
