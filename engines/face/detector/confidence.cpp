/*
 * Scores a face that was already found and records the verdict on it. The face's box, placed by
 * the eyes where they can be relied on, is resampled upright into a small patch of fixed size. The
 * patch is integrated and scored at two scales and five positions, and the better scale's sum
 * becomes a confidence. The batch entry point swaps the detector's frame first, because the
 * judging of a single face reads its picture from there.
 */
#include "engines/face/detector/confidence.h"

#include "engines/face/detector/geometry.h"
#include "engines/face/detector/refine.h"
#include "engines/face/detector/votes.h"

namespace vxcam::face {
namespace {

// The upright copy of a face: one window, with its margins, at (kMargin, kMargin).
constexpr int kMargin = 4;
constexpr int kPatchSide = kSmallWindow + 2 * kMargin;
// On the patch these give windows of 14 and 15 pixels.
constexpr int kScalesQ10[] = {1024, 1126};

// Summed scores.
constexpr int kRejectBelow = 200;
constexpr int kAcceptFrom = 400;
constexpr int kCertain = 2000;

// In eye distances: the side of a face, and the way from eye A to its centre.
constexpr int kFaceSideQ10 = 2028;
constexpr int kEyeToCentreQ10 = 724;

// Eyes place a face better than the scan's grid, but only on a large, well exposed one.
constexpr int kSmallestEyedFace = 30;
constexpr LevelRange kWellExposed = {101, 199};

// Falls back on the steady box unless the face is large and well exposed and both eyes and their
// distance are known.
FbRect BoxToJudge(const Face& face, FbRect bounds) {
  const FbRect box = SteadyBox(face);
  const int distance = face.track.eye_distance;
  if (box.width < kSmallestEyedFace || !kWellExposed.Contains(face.colour.luma_mean) ||
      face.eyeRectA.width == 0 || face.eyeRectB.width == 0 || distance == 0) {
    return box;
  }
  const int side = MulQ10(distance, kFaceSideQ10);
  const int64_t way = MulQ10(distance, kEyeToCentreQ10);
  // The centre lies diagonally from eye A, and the bearing turns with the roll. At roll 0 and an
  // eye distance of 50, the way is 35 and the centre 24 pixels right of and below the eye; the
  // side is 99.
  const int bearing = 45 - face.reportRoll;
  const FbPoint eye = Centre(face.eyeRectA);
  return FitBox({eye.x + int(FdSinDeg(bearing) * way >> 16) - (side + 1) / 2,
                 eye.y + int(FdCosDeg(bearing) * way >> 16) - (side + 1) / 2, side, side},
                bounds);
}

void ResampleUpright(const WorkImage& image, FbRect box, int roll, Plane patch) {
  const int margin = 3 * box.width / kSmallWindow;
  const FbRect region = FitBox(Grow(box, margin, margin), image.bounds());
  const FbPoint centre = {region.x + (region.width + 1) / 2, region.y + (region.height + 1) / 2};
  // The region's width is spread over the 21 steps between 22 patch pixels. A region of 100 pixels
  // is thus read about 4.8 pixels apart.
  FdResamplePlane(image.luma(), patch, roll, {region.x, region.y}, centre,
                  region.width * kOneQ10 / (kPatchSide - 1));
}

// A negative score counts as 0, so one bad position cannot cancel the others: 150, 120, -80, 90
// and 60 sum to 420. The scales compete and are not added together.
int BestScoreSum(const FdIntegrals& patch) {
  int best = 0;
  for (const int scale : kScalesQ10) {
    const FdLevel level(patch, kSmallWindow, scale);
    const auto score = [&](int dx, int dy) {
      return std::max(FdFaceCheckWindow(level, {}, kMargin + dx, kMargin + dy), 0);
    };
    int sum = score(0, 0);
    for (auto [dx, dy] : kDiagonals) sum += score(dx, dy);
    best = std::max(best, sum);
  }
  return best;
}

}  // namespace

int FaceConfidenceOf(int score_sum, bool video) {
  if (score_sum < kAcceptFrom) return score_sum < kRejectBelow ? -1 : 0;
  // Two straight pieces that meet near 50.
  struct Curve {
    int knee, low_slope_q10, high_slope_q10;
  };
  const Curve curve = video ? Curve{36, 1400, 800} : Curve{28, 1850, 700};
  // A sum of 1488 is 68 percent of the way, which gives 77 for a still and 75 for video. The floor
  // of 1 keeps a sum that is just accepted from reading as undecided.
  const int percent = std::max(100 * (score_sum - kAcceptFrom) / (kCertain - kAcceptFrom), 1);
  return percent <= curve.knee ? MulQ10(percent, curve.low_slope_q10)
                               : MulQ10(percent - curve.knee, curve.high_slope_q10) + 50;
}

FbStatus FdFaceConfidence(const Detector& detector, Face& face) {
  const FbRect box = BoxToJudge(face, detector.bounds());
  if (box.width < kSmallWindow) {
    face.face_verdicts.latest = kNotMeasured;
    return kFbFailed;
  }
  const Patch patch = Patch::Allocate(detector.heap, kPatchSide, kPatchSide);
  // Returns before anything is recorded, so the earlier verdicts stand.
  if (!patch) return kFbNoMemory;
  const FramePicture& picture = detector.frame.picture;
  ResampleUpright(picture.image, box, face.reportRoll, patch.pixels());
  const int confidence =
      FaceConfidenceOf(BestScoreSum(patch.Integrate(picture)), detector.settings.video());
  // The second argument cuts the confidence down to a vote of -1, 0 or 1.
  face.face_verdicts.Record(confidence, std::min(confidence, 1));
  return kFbOk;
}

void FdConfirmFaces(Detector& detector) {
  const ScopedFrameSwap swap(detector, detector.converted_roi);
  for (Face& face : detector.faces) {
    if (face.miss_count != 0 || face.track.speed_q10.x > kFastestSharpFaceQ10) continue;
    if (!detector.settings.ChecksWidth(face.det_rect.width)) continue;
    // The status is dropped on purpose: a face that cannot be judged does not keep the others from
    // their turn.
    FdFaceConfidence(detector, face);
    face.face_verdicts.LimitTally();
  }
}

}  // namespace vxcam::face
