/*
 * Scores each face by its closeness to the middle of the frame plus its weight times its width,
 * and holds on to the chosen id across frames. Select resets the countdown whenever the held face
 * is best or the set of faces has changed.
 */
#include "engines/face/detector/primary_face.h"

#include "engines/face/detector/geometry.h"

namespace vxcam::face {
namespace {

// 0 when every face is too far out.
uint32_t BestFaceId(FaceList& faces, int frame_width, int frame_height) {
  const FbPoint middle = {frame_width / 2, frame_height / 2};
  // In a 640 by 480 frame the reach is 320 squared, 102400. A face 100 pixels from the middle, 100
  // wide with weight 80, scores 102400 - 10000 + 8000 = 100400.
  const int64_t reach = Square<int64_t>(std::max(middle.x, middle.y));
  uint32_t best_id = 0;
  int64_t best_score = -1;
  int64_t best_distance = 0;
  for (const Face& face : faces) {
    const FbRect rect = face.track.report_rect;
    const int64_t distance = SquaredDistance(Centre(rect), middle);
    const int64_t score = reach - distance + int64_t{face.weight} * rect.width;
    if (score > best_score || (score == best_score && score > 0 && distance < best_distance)) {
      best_id = face.id;
      best_score = score;
      best_distance = distance;
    }
  }
  return best_id;
}

}  // namespace

void PrimaryFace::Forget() { *this = {}; }

void PrimaryFace::Select(FaceList& faces, uint32_t face_count, int frame_width, int frame_height) {
  if (faces.empty()) return Forget();
  const uint32_t best = BestFaceId(faces, frame_width, frame_height);
  const bool settled = face_count == face_count_ && Find(faces);
  // From 20, nineteen frames with another face ahead return here, and the twentieth brings the
  // countdown to 0 and goes on to the switch.
  if (settled && best != id_ && --countdown_ > 0) return;
  id_ = best;
  face_count_ = face_count;
  countdown_ = kPatience;
}

Face* PrimaryFace::Find(FaceList& faces) const {
  if (id_ == 0) return nullptr;
  return faces.FindIf([&](const Face& face) { return face.id == id_; });
}

}  // namespace vxcam::face
