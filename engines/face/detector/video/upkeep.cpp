#include "engines/face/detector/video/upkeep.h"

#include <cstdlib>

#include "engines/face/detector/geometry.h"
#include "engines/face/detector/video/stabiliser.h"

namespace vxcam::face {
namespace {

// In face sizes.
constexpr int kSurroundings = 3;
constexpr int kBodyHeight = 3;
constexpr int kBodyWidthQ10 = 2560;
constexpr int kTrackBoxQ10 = 2458;

constexpr int kDwarfingArea = 8;

// What adds to a face's weight.
constexpr int kScoreWeightQ10 = 102;
constexpr int kMostScoreWeight = 100;
constexpr int kWindowWeight = 20;
constexpr int kEyeWeight = 50;
constexpr int kRecencyWeight = 20;  // for each of the frames below that it has not yet been missed
constexpr int kRecentFrames = 10;

FbRect SquareAbout(FbRect rect, int side, FbRect bounds) {
  return FitBox({Centre(rect).x - side / 2, Centre(rect).y - side / 2, side, side}, bounds);
}

Quadrilateral BodyOf(const Face& face, bool tapered) {
  const FbRect head = face.track.report_rect;
  const int spread = (MulQ10(head.width, kBodyWidthQ10) - head.width) / 2;
  const int top_spread = tapered ? 0 : spread;
  const int bottom = head.y + kBodyHeight * head.height;
  const Quadrilateral upright = {{{{head.x - top_spread, head.y},
                                   {Right(head) + top_spread, head.y},
                                   {Right(head) + spread, bottom},
                                   {head.x - spread, bottom}}}};
  return upright.Turned(Centre(head), face.pass.roll);
}

// Takes the score of those that are to go.
void JudgeNeighbours(Detector& detector, Face& face) {
  const FbRect head = face.track.report_rect;
  const FbRect surroundings = SquareAbout(head, kSurroundings * head.width, detector.bounds());
  const bool newcomer = face.track.age_frames == detector.settings.Has(kFdFlagConfirmAtOnce);
  for (Face& other : detector.faces) {
    const FbRect rect = other.track.report_rect;
    if (&other == &face || FdOverlapArea(rect, surroundings) == 0) continue;
    if (Area(rect) > kDwarfingArea * Area(head)) {
      face.score = 0;
    } else if (!newcomer && other.missed &&
               BodyOf(face, detector.variant.tapered_body).Contains(Centre(rect))) {
      other.score = 0;
    }
  }
}

int WeightOf(const Face& face) {
  const int eyes = (face.eyeRectA.width != 0) + (face.eyeRectB.width != 0);
  return std::min(MulQ10(face.score, kScoreWeightQ10), kMostScoreWeight) +
         kWindowWeight * face.window_hits + kEyeWeight * eyes +
         kRecencyWeight * std::max(kRecentFrames - face.miss_count, 0);
}

// The middle of the picture and the room that each face can move in, on whole chroma blocks.
FbRect TrackRegion(FaceList& faces, FbRect bounds) {
  if (faces.empty()) return bounds;
  FbRect region = {Centre(bounds).x, Centre(bounds).y, 0, 0};
  for (const Face& face : faces) {
    const FbRect rect = ExpectedRect(face);
    region = Union(region, SquareAbout(rect, MulQ10(rect.width, kTrackBoxQ10), bounds));
  }
  const FbPoint corner = {region.x & ~1, region.y & ~1};
  return FbRectClip({corner.x, corner.y, AlignUp(Right(region), 2) - corner.x,
                     AlignUp(Bottom(region), 2) - corner.y},
                    bounds.width, bounds.height);
}

}  // namespace

void KeepCentralFaces(Detector& detector) {
  if (detector.settings.max_faces_kept == 0) return;
  const auto distance = [&](const Face& face) {
    return SquaredDistance(Centre(face.det_rect), Centre(detector.bounds()));
  };
  FaceList rest(detector.heap);
  rest.AppendAll(detector.faces);
  for (uint32_t kept = 0; kept < detector.settings.max_faces_kept && !rest.empty(); ++kept) {
    detector.faces.Append(*rest.Best([&](const Face& face) { return -distance(face); }));
  }
}

void DropBodyParts(Detector& detector) {
  for (Face& face : detector.faces) {
    if (face.score != 0) JudgeNeighbours(detector, face);
  }
  detector.faces.FreeIf([](const Face& face) { return face.score == 0; });
}

void AgeFaces(Detector& detector) {
  detector.face_count = 0;
  for (Face& face : detector.faces) {
    if (face.id == 0) face.id = ++detector.last_face_id;
    face.weight = WeightOf(face);
    if (std::abs(face.pass.roll - face.reportRoll) > kMaxEyeTilt) face.reportRoll = face.pass.roll;
    if (face.track.age_frames == 0) detector.schedule.newcomer_roll = face.pass.roll;
    ++face.miss_count;
    ++face.track.age_frames;
    ++detector.face_count;
  }
  detector.track_region = TrackRegion(detector.faces, detector.bounds());
}

}  // namespace vxcam::face
