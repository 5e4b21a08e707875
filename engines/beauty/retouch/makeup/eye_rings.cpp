// A ring of light in each iris, as far as the lids leave it open.
#include "engines/beauty/context/faces.h"
#include "engines/beauty/context/outcome.h"
#include "engines/beauty/geometry/face_records.h"
#include "engines/beauty/geometry/plane_rotation.h"
#include "engines/beauty/geometry/points.h"
#include "engines/beauty/image/box_filter.h"
#include "engines/beauty/image/histogram.h"
#include "engines/beauty/image/nearest_resize.h"
#include "engines/beauty/image/pointwise.h"
#include "engines/beauty/retouch/makeup/blurred_luma.h"
#include "engines/beauty/retouch/makeup/stages.h"
#include "engines/beauty/retouch/makeup/template_light.h"
#include "engines/beauty/templates/template_store.h"
#include "platform/trace.h"

namespace vxcam::beauty {
namespace {

// In image coordinates. Both eyes get the same ring, so that the look stays even.
struct Irises {
  // What fits into both rectangles.
  Size size() const {
    return {std::min(rects[0].width, rects[1].width), std::min(rects[0].height, rects[1].height)};
  }

  FbRect rects[2];
  // Starts at the largest value so that the first eye's distance replaces it in the minimum.
  int open_above = INT32_MAX;  // from the centre to the lid, in the eye that is less open
  int open_below = INT32_MAX;
};

// Fits that do not mirror each other tend to lie beside the iris.
bool HasIrises(const RefinedEyePair& pair) {
  return pair.reliable && pair.eyes[0].found && pair.eyes[1].found;
}

// The eye records count in pixels of a face that is pair.face_width wide, relative to the corner
// of the face rectangle. Scaling by the ratio of the widths and adding that corner gives image
// coordinates: with a face 600 wide and a face_width of 200, the factor is 3072 (3.0 in Q10), and
// an iris centre at x = 50 lands at face.rect.x + 150.
Irises PlaceIrises(const RefinedEyePair& pair, const FbFace& face, const PreparedImage& picture) {
  const int factor_q10 = RatioQ10(face.rect.width, pair.face_width);
  const auto scale = [&](int length) { return TimesQ10(length, factor_q10); };
  // The mean of both radii, so that the squares start out equal in size.
  const int radius = (scale(pair.eyes[0].iris_radius) + scale(pair.eyes[1].iris_radius)) >> 1;
  const FbRect limits = {0, 0, picture.size.width - 1, picture.size.height - 1};
  Irises irises;
  for (const int i : {0, 1}) {
    const FbEyeRecord& eye = pair.eyes[i];
    const FbPoint centre = {scale(eye.iris_centre.x), scale(eye.iris_centre.y)};
    const FbRect square = {face.rect.x + centre.x - radius, face.rect.y + centre.y - radius,
                           2 * radius, 2 * radius};
    // Clipping at the picture's edge can leave one rectangle smaller than the other, or empty;
    // LightIrises gives up on an empty one before any size is divided by.
    irises.rects[i] = FbRectAlignEven(Intersect(square, limits), picture.image.format);
    // Each lid is a single coordinate along the line from lid to lid. In a face lying sideways
    // that line runs along x, so it is compared with the centre's x.
    const int between_lids = IsSideways(OrientationOf(face.roll)) ? centre.x : centre.y;
    irises.open_above = std::min(irises.open_above, std::abs(scale(eye.upper_lid) - between_lids));
    irises.open_below = std::min(irises.open_below, std::abs(scale(eye.lower_lid) - between_lids));
  }
  return irises;
}

// The ring's opacity, fading out toward the lids.
FbStatus CutToLids(FbHeap* heap, ConstPlane opacity, const Irises& irises, OwnedPlane* cut) {
  *cut = OwnedPlane::Filled(heap, opacity.width, opacity.height, 0);
  if (!*cut) return kFbNoMemory;
  const Plane mask = cut->view();
  // Template pixels per image pixel. A ring plane of 200 x 200 for irises of 40 x 40 gives 5.0:
  // with 12 pixels open above and 16 below, top is 100 - 60 = 40 and bottom is 100 + 80 = 180. The
  // irises must not be empty, since their shorter side is the divisor.
  const int to_ring_q10 = RatioQ10(std::min(mask.width, mask.height),
                                   std::min(irises.size().width, irises.size().height));
  const int top = mask.height / 2 - TimesQ10(irises.open_above, to_ring_q10);
  const int bottom = mask.height / 2 + TimesQ10(irises.open_below, to_ring_q10);
  FillWithin(mask, {0, top, mask.width, bottom - top + 1}, 255);
  if (FbStatus status = FbBoxFilterRepeat(heap, mask, mask.height / 4, kSofteningPasses))
    return status;
  // Multiplied after the blur, so that the cut at the lids is soft while the ring keeps its own
  // edges.
  MultiplyPlanes(mask, opacity);
  return kFbOk;
}

// The longer side fills the iris. kFbNothingDone when the other then has no pixel.
FbStatus TurnAndFit(FbHeap* heap, ConstPlane upright, const Irises& irises, OwnedPlane* fitted) {
  const int angle = FbRectCentresAngle(irises.rects[0], irises.rects[1], 0).angle;
  OwnedPlane owner;
  if (FbStatus status = FbRotatePlane(heap, upright, -angle, owner)) return status;
  const ConstPlane turned = owner.view();
  // The longer side is set to the iris and the other follows in proportion, both rounded down to
  // even; `&` binds last. A turned plane of 200 x 150 for an iris of 41 x 41 gives a side of 40
  // and a height of 150 * 40 / 200 = 30.
  const bool tall = turned.width <= turned.height;
  const int side = (tall ? irises.size().height : irises.size().width) & ~1;
  const int width = tall ? turned.width * side / turned.height & ~1 : side;
  const int height = tall ? side : turned.height * side / turned.width & ~1;
  if (width < 1 || height < 1) return kFbNothingDone;
  *fitted = OwnedPlane::Allocate(heap, width, height);
  if (!*fitted) return kFbNoMemory;
  FbResizeGrayNearest(turned, fitted->view());
  return kFbOk;
}

// Eyes in the dark get a dimmer ring.
int RingStrength(const FbImage& image, const Irises& irises, int level) {
  int brightest[2] = {};
  for (const int i : {0, 1}) FbHistogramTopLevel(image, irises.rects[i], &brightest[i]);
  // The mean of the two top levels, over 256, scales the setting; the shift by 9 does both
  // divisions. A level of 200 with tops of 180 and 220 gives 200 * 400 >> 9 = 156.
  return (level * (brightest[0] + brightest[1])) >> 9;
}

FbStatus LightIrises(const RetouchContext& context, const FbTemplate& ring,
                     const FbFaceWork& work) {
  const PreparedImage& picture = context.picture;
  if (!work.analysis || !HasEyes(work.face) || !HasIrises(work.analysis->refined_eyes))
    return kFbNothingDone;
  const Irises irises =
      PlaceIrises(work.analysis->refined_eyes, InImageSpace(work.face, picture), picture);
  if (std::ranges::any_of(irises.rects, IsEmpty)) return kFbNothingDone;

  OwnedPlane cut, shading, opacity;
  // The lids are cut before the turn, because in the upright template they are level rows.
  // TurnAndFit then tilts the cut together with the ring, and shading gets the same angle and iris
  // size as opacity.
  if (FbStatus status = CutToLids(context.heap, ring.opacity, irises, &cut)) return status;
  if (FbStatus status = TurnAndFit(context.heap, ring.shading, irises, &shading)) return status;
  if (FbStatus status = TurnAndFit(context.heap, cut.view(), irises, &opacity)) return status;
  // Measured once before the loop: lighting the first iris would change the histogram, and both
  // eyes are to get the same strength.
  const int strength = RingStrength(picture.image, irises, context.settings.level(kFbEyeRings));
  for (const FbRect rect : irises.rects) {
    FbTemplateLighten(picture.ycc.y, shading.view(), opacity.view(), rect, strength);
  }
  return kFbOk;
}

}  // namespace

FbStatus FbEyeRingOverlay(const RetouchContext& context) {
  const TraceScope trace(__func__);
  if (context.faces.empty()) return kFbNothingDone;
  // Styles count from 1, the template list from 0.
  const int index = context.settings.eye_ring_style - 1;
  FbTemplate ring;
  if (FbStatus status = FbTemplateLoad(context.heap, kIrisRingTemplates, index, ring))
    return status;
  if (!ring.shading) return kFbNothingDone;
  for (const FbFaceWork& face : context.faces) {
    // An error ends the stage, and faces lit before it stay lit. A face without usable irises
    // gives kFbNothingDone, which is passed over.
    if (const FbStatus status = LightIrises(context, ring, face); IsError(status)) return status;
  }
  return kFbOk;
}

}  // namespace vxcam::beauty
