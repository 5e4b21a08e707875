/*
 * Fits face boxes, under-eye boxes and whole faces to another size by Q10 factors, and tests
 * points against a turned box. The scaling functions work on a copy and return it, so the record
 * passed in stays as it was measured.
 */
#include "engines/beauty/geometry/face_records.h"

#include "engines/beauty/geometry/points.h"

namespace vxcam::beauty {

bool IsInside(FbPoint point, const FbFaceBoxRecord& box) {
  FbPoint from = box.corners.back();
  for (const FbPoint to : box.corners) {
    // The corners must run clockwise on screen. Along a top edge from (0, 0) to (10, 0), a point
    // at y = 3 gives 0 >= 30, which is false, so it passes. A repeated corner gives 0 >= 0 and
    // puts every point outside.
    if (int64_t{to.y - from.y} * (point.x - from.x) >= int64_t{to.x - from.x} * (point.y - from.y))
      return false;
    from = to;
  }
  return true;
}

FbFaceBoxRecord FbScaleFaceGeometry(const FbFaceBoxRecord& box, FbRect face) {
  const int x_factor = RatioQ10(face.width, box.face_width);
  const int y_factor = RatioQ10(face.height, box.face_height);
  FbFaceBoxRecord scaled = box;
  scaled.left_offset = TimesQ10(box.left_offset, x_factor);
  scaled.right_offset = TimesQ10(box.right_offset, y_factor);
  scaled.face_width = face.width;
  scaled.face_height = face.height;
  scaled.centre = Centre(face);
  for (FbPoint& corner : scaled.corners) {
    corner = {scaled.centre.x + TimesQ10(corner.x - box.centre.x, x_factor),
              scaled.centre.y + TimesQ10(corner.y - box.centre.y, y_factor)};
  }
  return scaled;
}

UnderEyeBoxes FbScaleFacePoints(const UnderEyeBoxes& cheeks, int face_width) {
  const int factor = RatioQ10(face_width, cheeks.face_width);
  const ScaleQ10 scale = {factor, factor};
  return {{scale(cheeks.boxes[0]), scale(cheeks.boxes[1])}, face_width, cheeks.done};
}

FbFace FbCopyScaledFace(const FbFace& face, ScaleQ10 scale) {
  FbFace scaled = face;
  scaled.size = sizeof(FbFace);
  for (FbRect* rect : {&scaled.rect, &scaled.eyes[0], &scaled.eyes[1], &scaled.mouth}) {
    *rect = scale(*rect);
  }
  return scaled;
}

FbFace ScaledInto(const FbFace& face, ScaleQ10 scale, Size space) {
  FbFace scaled = FbCopyScaledFace(face, scale);
  // The mouth is left out: it keeps its scaled rectangle, which may reach over the border.
  for (FbRect* rect : {&scaled.rect, &scaled.eyes[0], &scaled.eyes[1]})
    *rect = FbRectClip(*rect, space.width, space.height);
  return scaled;
}

}  // namespace vxcam::beauty
