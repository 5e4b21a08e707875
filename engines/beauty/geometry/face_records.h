// Carries what is known of a face over to another size.
#pragma once

#include "engines/beauty/context/face_cache.h"
#include "engines/beauty/context/prepared_image.h"

namespace vxcam::beauty {

// The edges do not count.
bool IsInside(FbPoint point, const FbFaceBoxRecord& box);

// The box on the face rectangle `face`. The left offset scales with the width and the right one
// with the height; a box that was measured on a face of no size shrinks to the centre.
FbFaceBoxRecord FbScaleFaceGeometry(const FbFaceBoxRecord& box, FbRect face);

// The boxes in an image in which the face is `face_width` wide; all zero if it was 0 wide.
UnderEyeBoxes FbScaleFacePoints(const UnderEyeBoxes& cheeks, int face_width);

// Scales the face's four rectangles. The copy shares the landmarks, which are not scaled.
FbFace FbCopyScaledFace(const FbFace& face, ScaleQ10 scale);

// The same, but rounding does not push a rectangle that touches the border of `space` over it.
FbFace ScaledInto(const FbFace& face, ScaleQ10 scale, Size space);

// Of a face in face coordinates.
inline FbFace InImageSpace(const FbFace& face, const PreparedImage& picture) {
  return ScaledInto(face, picture.face_to_image(), picture.size);
}

}  // namespace vxcam::beauty
