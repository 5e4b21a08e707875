/*
 * Locates the eyes of one face by searching a band of it, either straight in the given integral
 * images or in a small upright patch resampled from the luma plane. FdFindEyes picks the way; both
 * describe the search as an EyeField and hand it to SearchField, which scans for eye-like windows,
 * elects two and sorts them into A and B. The patch route then scales and turns the result back to
 * picture pixels.
 */
#include "engines/face/detector/eye_search.h"

#include <cstdlib>

#include "engines/face/detector/cascade/eye_confidence.h"
#include "engines/face/detector/eye_scan.h"

namespace vxcam::face {
namespace {

// In face sizes.
constexpr int kEyeSizeQ10 = 341;
constexpr int kEyeLevelQ10 = 280;
constexpr int kBandHeightQ10 = 717;
constexpr int kNoseLevelQ10 = 614;
constexpr int kNoseRadiusQ10 = 189;

// A larger face is reduced, unless the scene is so dark that it needs all of its pixels.
constexpr int kLargestUnreducedArea = 2 * kEyePatchWidth * kEyePatchWidth;

// The part of an upright face that its eyes can be in. It begins a little above the box.
FbRect EyeBand(FbRect box) {
  // For a box 100 high at y 0, the band is 70 high and centred on 27, so it runs from -8 to 62.
  const int height = MulQ10(box.height, kBandHeightQ10);
  return {box.x, box.y + MulQ10(box.height, kEyeLevelQ10) - height / 2, box.width, height};
}

// The roll of the last eye line is worth following only where the pass's is nearly too far off.
int SearchAngle(const Face& face) {
  // With a pass roll of 90, a last roll of 73 is followed, while 80 or 112 leaves the search at
  // 90.
  const int difference = std::abs(face.pass.roll - face.reportRoll);
  return difference >= 16 && difference <= 19 ? face.reportRoll : face.pass.roll;
}

// Eye A is the one that is on the left when the face stands upright; a lone eye goes by its side.
void AssignEyes(EyePair eyes, const EyeField& field, Face& face) {
  const FbPoint middle = Centre(field.area);
  // Turning the centres back by the roll lets them be compared as if upright. A missing eye counts
  // as lying on the middle, so a lone eye left of it is swapped into A and any other stays in B.
  const auto column = [&](FbRect eye) {
    return eye.width == 0 ? middle.x : TurnAbout(middle, Centre(eye), -field.roll).x;
  };
  face.eyeRectA = eyes.second;
  face.eyeRectB = eyes.strongest;
  if (column(face.eyeRectA) > column(face.eyeRectB)) std::swap(face.eyeRectA, face.eyeRectB);
}

void ScoreEye(const EyeField& field, FbRect eye, bool video, Verdicts<3>& verdicts) {
  if (eye.width == 0) return;
  const int score = FdConfidenceScore(field.integrals, eye.x, eye.y, eye.width, field.roll, video);
  // A score of 0 counts against the eye.
  verdicts.Record(score, score > 0 ? 1 : -1);
}

// Leaves the eyes in the pixels of the field.
FbStatus SearchField(const Detector& detector, const EyeField& field, Face& face,
                     bool with_scores) {
  const bool video = detector.settings.video();
  EyeScan scan(detector.heap, field, video, face.found_locally, detector.crew);
  if (!scan.Run()) return kFbNoMemory;
  AssignEyes(ElectEyes(scan.hits(), field.area), field, face);
  // Scoring reads the field's integral images, so it has to happen while the eyes are still in the
  // field's pixels.
  if (with_scores) {
    ScoreEye(field, face.eyeRectA, video, face.eye_verdicts_a);
    ScoreEye(field, face.eyeRectB, video, face.eye_verdicts_b);
  }
  return kFbOk;
}

EyeField FieldInPlace(const FdIntegrals& integrals, FbRect box, int roll) {
  const FbRect band = EyeBand(box);
  const FbPoint centre = Centre(box);
  const Quadrilateral upright = {{{{band.x, band.y},
                                   {Right(band), band.y},
                                   {Right(band), Bottom(band)},
                                   {band.x, Bottom(band)}}}};
  const Quadrilateral outline = upright.Turned(centre, roll);
  // At a right angle the turned band still has level sides, so two opposite corners give its
  // bounds, whichever way it was turned.
  const auto [left, right] = std::minmax(outline.corners[0].x, outline.corners[2].x);
  const auto [top, bottom] = std::minmax(outline.corners[0].y, outline.corners[2].y);
  const FbRect area = {left + 1, top + 1, right - left - 1, bottom - top - 1};
  return {.integrals = integrals,
          .roll = roll,
          .eye_size = MulQ10(box.width, kEyeSizeQ10),
          .area = area,
          .origins = area,
          .outline = outline,
          .nose = TurnAbout(centre, {centre.x, box.y + MulQ10(box.height, kNoseLevelQ10)}, roll),
          .nose_radius = MulQ10(box.height, kNoseRadiusQ10)};
}

FbStatus SearchUprightPatch(const Detector& detector, ConstPlane luma, Face& face, FbRect box,
                            bool with_scores) {
  // A face narrower than 51 is enlarged to 51. A square one of 51 to 72 keeps its size, and a
  // larger one, such as 80 (area 6400, above 5202), shrinks to 51 unless the scene is dark.
  const bool resized =
      box.width < kEyePatchWidth || (Area(box) > kLargestUnreducedArea && !detector.stats().dark());
  const int face_width = resized ? kEyePatchWidth : box.width;
  const int zoom_q10 = face_width * kOneQ10 / box.width;
  const FbRect band = EyeBand(box);
  const int width = MulQ10(band.width, zoom_q10);
  const int height = MulQ10(band.height, zoom_q10);
  // A band lower than the smallest window has no room for an eye, which is not an error: both
  // rectangles stay zero.
  if (height < kSmallWindow) return kFbOk;

  const Patch patch = Patch::Allocate(detector.heap, AlignUp(width, 2), AlignUp(height, 2));
  if (!patch) return kFbNoMemory;
  const int angle = SearchAngle(face);
  FdResamplePlane(luma, patch.pixels(), angle, {band.x, band.y}, Centre(box),
                  box.width * kOneQ10 / face_width);
  const EyeField field = {.integrals = patch.Integrate(detector.frame.picture),
                          .roll = 0,
                          .eye_size = MulQ10(face_width, kEyeSizeQ10),
                          .area = {0, 0, width, height},
                          .origins = {1, 1, width - 2, height - 2},
                          .nose = {width / 2, MulQ10(width, kNoseLevelQ10)},
                          .nose_radius = MulQ10(width, kNoseRadiusQ10)};
  if (FbStatus status = SearchField(detector, field, face, with_scores)) return status;

  // Reverses the zoom: for a face 80 wide reduced to 51, zoom_q10 is 652, and 10 patch pixels
  // become 15 in the picture.
  const auto unzoom = [&](int length) { return length * kOneQ10 / zoom_q10; };
  for (FbRect* eye : {&face.eyeRectA, &face.eyeRectB}) {
    const int side = unzoom(eye->width);
    const FbPoint upright = Centre({band.x + unzoom(eye->x), band.y + unzoom(eye->y), side, side});
    const FbPoint centre = TurnAbout(Centre(box), upright, angle);
    *eye = {centre.x - side / 2, centre.y - side / 2, side, side};
  }
  return kFbOk;
}

}  // namespace

FbStatus FdFindEyes(const Detector& detector, EyeSource source, Face& face, FbRect box,
                    bool with_scores) {
  // Cleared first, so that a failure leaves no eyes from an earlier search.
  face.eyeRectA = face.eyeRectB = {};
  const bool large = box.width >= kEyePatchWidth;
  if (IsEmpty(box) || (!large && uint32_t(box.width) < detector.scales.min_face_size())) {
    return kFbFailed;
  }
  // The box must lie wholly within the region that the integral images cover; otherwise the luma
  // plane is resampled.
  const bool in_place = source.integrals && large && IsRightAngle(face.pass.roll) &&
                        Intersect(box, source.integrals->region) == box;
  const FbStatus status =
      in_place ? SearchField(detector, FieldInPlace(*source.integrals, box, face.pass.roll), face,
                             with_scores)
               : SearchUprightPatch(detector, source.luma, face, box, with_scores);
  // The band can begin above a box that touches the picture's top, so an eye may stick out of the
  // picture; such an eye is dropped.
  for (FbRect* eye : {&face.eyeRectA, &face.eyeRectB}) {
    if (!FbRectInside(*eye, source.luma.width, source.luma.height)) *eye = {};
  }
  return status;
}

}  // namespace vxcam::face
