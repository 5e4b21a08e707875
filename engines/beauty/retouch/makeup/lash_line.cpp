// Eyeliner and eyelashes: templates drawn in the darkest tone that the eye already has.
#include "engines/beauty/image/histogram.h"
#include "engines/beauty/retouch/makeup/each_face.h"
#include "engines/beauty/retouch/makeup/stages.h"
#include "engines/beauty/retouch/makeup/template_warp.h"
#include "platform/trace.h"

namespace vxcam::beauty {
namespace {

// The liner takes a higher percentile than the lashes, but FbEyeliner then halves the level it
// finds.
constexpr int kLinerDarkestPercent = 4;
constexpr int kLashDarkestPercent = 1;
constexpr int kUpperLashStyles = 6;  // the lower ones follow them in the list

// The luma below which `percent` of the eye's surroundings lie.
int DarkLevel(const PreparedImage& picture, const Landmarks& landmarks, Eye eye, int percent) {
  // Reads the slots of the lash mesh, so PlaceMeshOnFace must have run on these landmarks first.
  const FbRect around = FbLandmarkBounds(picture.size.width, picture.size.height,
                                         MeshOf(MeshKind::kLashes, eye).slots, landmarks);
  return Histogram(picture.ycc.y, around).Percentile(percent);
}

}  // namespace

FbStatus FbEyeliner(const RetouchContext& context) {
  const TraceScope trace(__func__);
  if (!AnyFaceTakesMakeup(context)) return kFbNothingDone;
  const int index = context.settings.eyeliner_style - 1;
  FbTemplateRecord liners[2];
  for (const Eye eye : kBothEyes) {
    if (FbStatus status = FbEyelinerSetup(context.heap, liners[int(eye)], index, eye))
      return status;
  }
  return PaintFaces(context, [&](Landmarks& landmarks) {
    // This writes into the face's own landmarks, which PaintFaces hands over by reference, and not
    // into a copy as the eye shadow does.
    PlaceMeshOnFace(MeshKind::kLashes, landmarks);
    // The left eye sets the tone for both liners, so that they match, and it is read before either
    // is drawn. A percentile at level 40 gives ink of level 20.
    const Ink ink = {DarkLevel(context.picture, landmarks, Eye::kLeft, kLinerDarkestPercent) / 2,
                     context.settings.level(kFbEyeliner)};
    Outcome outcome;
    for (const FbTemplateRecord& liner : liners) {
      // The second eye is drawn even if the first one fails; the outcome keeps the status.
      outcome.Add(FbTemplateWarp(context.picture.image, liner, landmarks, ink));
    }
    return outcome.status();
  });
}

FbStatus FbEyelashes(const RetouchContext& context) {
  const TraceScope trace(__func__);
  if (!AnyFaceTakesMakeup(context)) return kFbNothingDone;
  // Both lids share one template list: upper style 3 is entry 2, and lower style 2 is entry 1 + 6
  // = 7.
  const int indices[] = {context.settings.upper_lash_style - 1,
                         context.settings.lower_lash_style - 1 + kUpperLashStyles};
  FbTemplateRecord lashes[2][2];  // by eye, then lid
  for (const Eye eye : kBothEyes) {
    for (const int lid : {0, 1}) {
      if (FbStatus status = FbEyelashSetup(context.heap, lashes[int(eye)][lid], indices[lid], eye))
        return status;
    }
  }
  return PaintFaces(context, [&](Landmarks& landmarks) {
    PlaceMeshOnFace(MeshKind::kLashes, landmarks);
    Outcome outcome;
    for (const Eye eye : kBothEyes) {
      // Unlike the liner, each eye gets its own tone, without halving. It is measured once for
      // both lids, before the upper lashes darken the area that is measured.
      const Ink ink = {DarkLevel(context.picture, landmarks, eye, kLashDarkestPercent),
                       context.settings.level(kFbEyelashes)};
      for (const FbTemplateRecord& lid : lashes[int(eye)]) {
        outcome.Add(FbTemplateWarp(context.picture.image, lid, landmarks, ink));
      }
    }
    return outcome.status();
  });
}

}  // namespace vxcam::beauty
