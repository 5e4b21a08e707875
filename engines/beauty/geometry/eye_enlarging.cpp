/*
 * Enlarges the eyes of the faces in a picture, one face after another, until one of them fails.
 * For a face it carries the irises stored with the analysis over to the face's present rectangle,
 * checks that both lenses fit, and then warps the picture in place. Faces without a complete pair
 * of irises are passed over.
 */
#include "engines/beauty/geometry/eye_enlarging.h"

#include "engines/beauty/context/outcome.h"
#include "engines/beauty/geometry/eye_lens.h"
#include "engines/beauty/geometry/eye_warp.h"
#include "engines/beauty/geometry/face_records.h"
#include "engines/beauty/geometry/points.h"
#include "platform/trace.h"

namespace vxcam::beauty {
namespace {

// The width test also guards the division in PlaceIris.
bool HasIrises(const EyePair& pair) {
  return pair.accepted && pair.eyes[0].found && pair.eyes[1].found && pair.face_width >= 1;
}

// The iris of one eye, on the face as it is now.
FbEyeRecord PlaceIris(const EyePair& pair, int index, FbRect face) {
  // Vertical lengths follow the width ratio too, so the iris keeps its proportions. If the face
  // was 200 wide at the analysis and is 300 now, a radius of 10 becomes 15.
  const auto scale = [&](int64_t length) {
    return ToCoordinate(length * face.width / pair.face_width);
  };
  const FbEyeRecord& eye = pair.eyes[index];
  return {.iris_centre = {face.x + scale(eye.iris_centre.x), face.y + scale(eye.iris_centre.y)},
          .iris_radius = scale(eye.iris_radius)};
}

FbStatus EnlargeEyesOf(const RetouchContext& context, const FbFaceWork& work, int level) {
  const PreparedImage& picture = context.picture;
  if (!FaceFits(work.face, picture.face_size)) return kFbBadArgument;
  const FbFace face = InImageSpace(work.face, picture);
  if (!work.analysis || !HasEyes(face) || !HasIrises(work.analysis->eye_pair))
    return kFbNothingDone;
  const FbEyeRecord eyes[] = {PlaceIris(work.analysis->eye_pair, 0, face.rect),
                              PlaceIris(work.analysis->eye_pair, 1, face.rect)};
  // Both eyes are tested before the warp starts, so a misfit of the second cannot leave the first
  // one enlarged.
  for (const FbEyeRecord& eye : eyes) {
    if (!FbEyeRegionInImage(eye, picture.size.width, picture.size.height, level)) return kFbFailed;
  }
  return FbEyeWarpPair(context.heap, picture.image, eyes, level);
}

}  // namespace

FbStatus FbEnlargeEyes(const RetouchContext& context) {
  const TraceScope trace(__func__);
  const int level = context.settings.level(kFbEyeEnlarging);
  if (level == 0) return kFbNothingDone;
  Outcome outcome;
  for (const FbFaceWork& face : context.faces) {
    outcome.Add(EnlargeEyesOf(context, face, level));
    if (outcome.failed()) break;
  }
  return outcome.status();
}

}  // namespace vxcam::beauty
