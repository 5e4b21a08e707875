// The crescent of light under each eye.
#include "engines/beauty/context/outcome.h"
#include "engines/beauty/geometry/face_records.h"
#include "engines/beauty/geometry/plane_rotation.h"
#include "engines/beauty/geometry/points.h"
#include "engines/beauty/retouch/makeup/stages.h"
#include "engines/beauty/retouch/makeup/template_light.h"
#include "engines/beauty/templates/placement.h"
#include "engines/beauty/templates/template_store.h"
#include "platform/trace.h"

namespace vxcam::beauty {
namespace {

// Draws the crescent for one eye. Rectangle and mask are made here from the eye square, while
// `crescent` was turned beforehand and serves both eyes.
FbStatus LiftUnderEye(const RetouchContext& context, FbRect eye, int angle, ConstPlane crescent) {
  Placement box;
  const FbStatus status = FbTemplatePlace(context.heap, eye, angle, box);
  if (status == kFbBadArgument) return kFbNothingDone;  // an eye of a pixel or two
  if (status != kFbOk) return status;
  const Size size = context.picture.size;
  // The box can reach past the picture's edge, so rectangle, mask and crescent are cut down
  // together and stay aligned.
  const PlacedTemplate visible =
      FbClipPlacedTemplate({box.rect, box.mask.view(), crescent}, size.width, size.height);
  return FbTemplateLiftBlend(context.heap, context.picture.image, visible,
                             context.settings.level(kFbEyeCrescent));
}

// `face` is in image coordinates.
FbStatus LiftUnderEyes(const RetouchContext& context, const FbFace& face, ConstPlane upright) {
  // One angle, from the line between the two eye centres, serves both eyes, so the template is
  // turned once per face.
  const int angle =
      NormalizeDegrees(FbRectCentresAngle(face.eyes[0], face.eyes[1], face.roll).angle);
  OwnedPlane crescent;
  // The plane turns by -angle where FbTemplatePlace gets +angle. The two signs belong together:
  // with one changed, crescent and mask would tilt apart.
  if (FbStatus status = FbRotatePlane(context.heap, upright, -angle, crescent)) return status;
  Outcome outcome;
  for (const FbRect eye : face.eyes)
    outcome.Add(LiftUnderEye(context, eye, angle, crescent.view()));
  return outcome.status();
}

}  // namespace

FbStatus FbEyeCrescent(const RetouchContext& context) {
  const TraceScope trace(__func__);
  if (context.faces.empty()) return kFbNothingDone;
  FbTemplate crescent;
  if (FbStatus status = FbTemplateLoad(context.heap, kCrescentTemplates, 0, crescent))
    return status;

  const PreparedImage& picture = context.picture;
  Outcome outcome;
  for (const FbFace& face : context.given_faces) {
    if (!HasEyes(face)) continue;
    // LiftUnderEye clips against the picture's size, so a face given in other coordinates is
    // converted first.
    outcome.Add(LiftUnderEyes(context,
                              picture.faces_in_image_space ? face : InImageSpace(face, picture),
                              crescent.opacity));
  }
  // A failure is passed on; faces that had nothing to lift still end in kFbOk.
  return outcome.failed() ? outcome.status() : kFbOk;
}

}  // namespace vxcam::beauty
