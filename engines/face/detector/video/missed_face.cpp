#include "engines/face/detector/video/missed_face.h"

#include <cstdlib>

#include "engines/face/detector/geometry.h"
#include "engines/face/detector/merge.h"
#include "engines/face/detector/video/colour_fit.h"
#include "engines/face/detector/video/plausibility.h"
#include "engines/face/detector/video/stabiliser.h"
#include "platform/trace.h"

namespace vxcam::face {
namespace {

constexpr int kTextureGridSide = 10;   // samples
constexpr uint32_t kCoastingHits = 2;  // still reported, but no match for a rival

// For so many frames, a face that stays this near to its place keeps its size.
constexpr int kLongestSizeHold = 9;
constexpr int kNearQ10 = 154;  // of its size

// The luma deviation of a small box, or of the square at the top left of a large one.
int TextureOf(ConstPlane luma, FbRect box) {
  const int side = std::min(box.width, box.height);
  const bool sparse = side >= 2 * kTextureGridSide;
  const int64_t step_q16 = sparse ? int64_t{side} * kOneQ16 / kTextureGridSide : kOneQ16;
  Moments moments;
  for (int j = 0; j < (sparse ? kTextureGridSide : box.height); ++j) {
    for (int i = 0; i < (sparse ? kTextureGridSide : box.width); ++i) {
      moments.Add(luma.At(box.x + int(i * step_q16 >> 16), box.y + int(j * step_q16 >> 16)));
    }
  }
  return moments.deviation();
}

// Whether a face that cannot be followed may only be hidden, rather than gone or never real.
bool MayBeHidden(const Detector& detector, const Face& face, FbRect place) {
  const int patience = detector.stats().scene_class == SceneClass::kNormal ? 1 : 2;
  const bool seen_once = face.track.age_frames == uint32_t(face.miss_count);
  if (face.miss_count > patience * detector.settings.miss_limit) return false;
  if (detector.face_added || seen_once) return false;
  return face.colour.luma_mean < kVeryDarkLevel ||
         face.colour.luma_deviation <= 2 * TextureOf(detector.frame.picture.image.luma(), place);
}

FbRect HoldSize(FbRect box, const Face& face) {
  const FbRect last = face.det_rect;
  const FbPoint centre = Centre(box);
  const bool stays = face.miss_count <= kLongestSizeHold &&
                     std::abs(centre.x - Centre(last).x) < MulQ10(last.width, kNearQ10) &&
                     std::abs(centre.y - Centre(last).y) < MulQ10(last.height, kNearQ10);
  if (!stays) return box;
  return {centre.x - last.width / 2, centre.y - last.height / 2, last.width, last.height};
}

// Profiles place a face better than colour does, but cannot tell its size.
FbRect Reconcile(FbRect by_profiles, FbRect by_colour) {
  const int side = (by_profiles.width + (by_colour.width + by_colour.height) / 2 + 1) / 2;
  const FbPoint centre = Centre(by_profiles);
  return {(2 * centre.x - side) / 2, (2 * centre.y - side) / 2, side, side};
}

FbRect Follow(const Detector& detector, Face& face, FbRect fitted) {
  const FramePicture& picture = detector.frame.picture;
  const FbRect bounds = detector.bounds();
  const bool square = !detector.settings.Has(kFdFlagKeepFittedShape);
  const FbRect by_colour =
      FbRectClip(HoldSize(ShapeLikeFace(fitted, face.det_rect, bounds, square), face), bounds.width,
                 bounds.height);
  const FbRect by_profiles =
      FdTrackByProfiles(picture.image, picture.mask_rect, face.profiles, ExpectedRect(face))
          .value_or(face.det_rect);
  if (FdCheckTrackedFace(detector, face, by_profiles)) {
    return FbRectClip(Reconcile(by_profiles, by_colour), bounds.width, bounds.height);
  }
  face.profiles.reset();
  return by_colour;
}

}  // namespace

void FdTrackMissedFace(Detector& detector, Face& face) {
  const TraceScope trace(__func__);
  const FbRect fitted = FitToColour(detector.frame.picture, face.colour, ExpectedRect(face));
  const FbRect place = FitBox(fitted, detector.bounds());
  if (FdCheckTrackedFace(detector, face, place)) {
    face.det_rect = Follow(detector, face, fitted);
    FdResolveOverlap(detector.faces, face, detector.settings.flags, {});
  } else if (MayBeHidden(detector, face, place)) {
    face.hits = kCoastingHits;
  } else {
    FdFreeFace(detector.heap, &face);
  }
}

}  // namespace vxcam::face
