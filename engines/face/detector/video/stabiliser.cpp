#include "engines/face/detector/video/stabiliser.h"

#include <cstdlib>

#include "engines/face/detector/geometry.h"

namespace vxcam::face {
namespace {

// A movement below this share of the face is small. Lesser pictures get less.
constexpr int kToleranceQ10 = 307;
constexpr int kFullToleranceSide = 320;

constexpr int kFewestAveraged = 3;
constexpr int kRestingSpeedQ10 = 50;  // face sizes a frame

// The part of a large movement that is followed at once.
int PaceQ10(int smoothing) {
  constexpr int kByTens[] = {819, 717, 614, 512};
  return smoothing == 0 ? kOneQ10 : kByTens[std::min(smoothing / 10, 3)];
}

// A box that overshoots the picture is cut to end before its last row or column.
FbRect CutOvershoot(FbRect box, FbRect bounds) {
  const FbRect fitted = FitBox(box, bounds);
  return {fitted.x, fitted.y, fitted.x + box.width > bounds.width ? fitted.width : box.width,
          fitted.y + box.height > bounds.height ? fitted.height : box.height};
}

FbRect Shifted(FbRect box, FbPoint by) {
  return {box.x + by.x, box.y + by.y, box.width, box.height};
}

FbRect Squared(FbRect box) {
  box.width = box.height = std::min(box.width, box.height);
  return box;
}

class Stabiliser {
 public:
  Stabiliser(FbRect bounds, int smoothing)
      : bounds_(bounds),
        tolerance_q10_(kToleranceQ10 *
                       std::min(std::max(bounds.width, bounds.height), kFullToleranceSide) /
                       kFullToleranceSide),
        pace_q10_(PaceQ10(smoothing)) {}

  void Update(Face& face, FbRect previous) const {
    Track& track = face.track;
    std::optional<FbRect> mean;
    if (EdgesWithin(track.report_rect, face.det_rect, tolerance_q10_)) {
      mean = Average(track, face.det_rect);
    } else {
      Follow(track, face.det_rect);
    }
    track.report_rect = CutOvershoot(track.report_rect, bounds_);
    if (!face.missed) track.report_rect = Squared(track.report_rect);

    if (track.age_frames > 1 && face.miss_count < 2) {
      MeasureMotion(track, previous, face.det_rect);
      track.predict_rect = Predict(track, face.det_rect, mean);
    } else {
      track.velocity = {};
      track.predict_rect = {};
    }
  }

 private:
  // Aims a frame ahead, to make up for the lag.
  void Follow(Track& track, FbRect found) const {
    track.rects.Clear();
    const FbRect ahead = Shifted(found, track.velocity);
    const FbRect to = FbRectInside(ahead, bounds_.width - 1, bounds_.height - 1) ? ahead : found;
    const FbRect from = track.report_rect;
    const auto edge = [&](int old, int aim) { return old + (pace_q10_ * (aim - old) >> 10); };
    const FbPoint corner = {edge(from.x, to.x), edge(from.y, to.y)};
    track.report_rect = {corner.x, corner.y, std::max(edge(Right(from), Right(to)) - corner.x, 0),
                         std::max(edge(Bottom(from), Bottom(to)) - corner.y, 0)};
  }

  // Goes half the way to the mean of the recent rectangles, and returns that once there is one.
  std::optional<FbRect> Average(Track& track, FbRect found) const {
    track.rects.Push(found);
    if (track.rects.size() < kFewestAveraged) return {};
    const FbRect mean = MeanBox(track.rects.values());
    const bool arrived = EdgesWithin(track.report_rect, mean, tolerance_q10_ / 10);
    track.report_rect = arrived ? mean : MeanBox(std::array{track.report_rect, mean});
    track.mean_rect = arrived ? FbRect{} : mean;
    return mean;
  }

  static void MeasureMotion(Track& track, FbRect previous, FbRect found) {
    const auto smooth = [](int old, int moved) { return old == 0 ? moved : (old + moved) / 2; };
    track.velocity = {smooth(track.velocity.x, Centre(found).x - Centre(previous).x),
                      smooth(track.velocity.y, Centre(found).y - Centre(previous).y)};
    track.speed_q10 = {std::abs(track.velocity.x) * kOneQ10 / std::max(found.width, 1),
                       std::abs(track.velocity.y) * kOneQ10 / std::max(found.height, 1)};
  }

  // A face that keeps near its mean is more likely wobbling than travelling.
  FbRect Predict(const Track& track, FbRect found, std::optional<FbRect> mean) const {
    if (std::max(track.speed_q10.x, track.speed_q10.y) <= kRestingSpeedQ10) return {};
    const int damping = mean && EdgesWithin(found, *mean, tolerance_q10_ / 2) ? 2 : 1;
    const FbRect next = CutOvershoot(
        Shifted(found, {track.velocity.x / damping, track.velocity.y / damping}), bounds_);
    return IsEmpty(next) ? FbRect{} : next;
  }

  const FbRect bounds_;
  const int tolerance_q10_;
  const int pace_q10_;
};

}  // namespace

void FdStabiliseFaces(Detector& detector) {
  const Stabiliser stabiliser(detector.bounds(), detector.tuning.smoothing);
  for (Face& face : detector.faces) {
    face.missed = face.miss_count != 0;
    const FbRect previous = std::exchange(face.track.prev_rect, face.det_rect);
    if (detector.tuning.report_detections && !face.missed) {
      face.track.report_rect = Squared(face.det_rect);
    } else {
      stabiliser.Update(face, previous);
    }
  }
}

}  // namespace vxcam::face
