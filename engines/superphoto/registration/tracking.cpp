// Chooses, tracks and verifies the points of one frame.
#include "engines/superphoto/registration/tracking.h"

#include "engines/common/numeric.h"
#include "engines/superphoto/registration/point_patterns.h"

namespace vxcam::superphoto {
namespace {

struct Acceptance {
  float ncc_above;
  float most_error;  // in pixels
};
constexpr Acceptance kStrict{0.9f, 1.0f};
constexpr Acceptance kRelaxed{0.45f, 1.8f};

constexpr float kFlatDeviation = 1;

// The fewer points lasted, the more new ones it takes.
int RefillTarget(int carried) {
  // The first row that fits wins, so the rows must stay in ascending order: 8 carried points give
  // 140, and 21 give 50. The target is never below the carried count.
  constexpr struct {
    int most_carried, target;
  } kTargets[] = {{5, 200}, {10, 140}, {20, 90}, {50, 50}};
  for (const auto [most_carried, target] : kTargets) {
    if (carried <= most_carried) return target;
  }
  return carried;
}

// Returns how many entries of refPoints to track. Zero stored points means that nothing is
// tracked, since only a negative count falls through to the patterns. Stored points are not copied
// here, so refPoints must already hold them.
int SelectPoints(_VDOFRegistration& tracker, _VDRect outer, _VDRect inner) {
  if (tracker.numStoredPoints >= 0) return std::min(tracker.numStoredPoints, kMaxPoints);
  if (tracker.selectRing) return vdSelectRingPoints(outer, inner, tracker.refPoints);
  if (!tracker.refillRandom) return vdSelectGridPoints(outer, tracker.refPoints);
  const int carried = tracker.numCarriedPoints;
  return vdSelectRandomPoints(outer, tracker.refPoints, carried, RefillTarget(carried));
}

// Compacts the lists in place and keeps their order. `kept` never passes `i`, so no entry is
// overwritten before it is read.
void PackSurvivors(_VDOFRegistration& tracker, int count) {
  const Acceptance limits = tracker.relaxedThresholds ? kRelaxed : kStrict;
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    // Both comparisons are false for NaN, so a point with an undefined score is dropped.
    const bool good = tracker.ncc[i] > limits.ncc_above && tracker.fbError[i] <= limits.most_error;
    if (!tracker.status[i] || !good) continue;
    tracker.refPoints[kept] = tracker.refPoints[i];
    tracker.trackedPoints[kept] = tracker.trackedPoints[i];
    tracker.ncc[kept] = tracker.ncc[i];
    tracker.fbError[kept++] = tracker.fbError[i];
  }
  tracker.pointCount = kept;
}

// Empty unless it lies inside.
ConstPlane PatchAround(ConstPlane image, ImagePoint centre, int side) {
  // With an odd side the halves leave a whole number, so the patch is centred on the pixel that
  // contains the point: side 5 at 10.9 gives floor(8.9) = 8, hence columns 8 to 12.
  const double x = std::floor(centre.x + 0.5 - side / 2.0);
  const double y = std::floor(centre.y + 0.5 - side / 2.0);
  // Tested before the conversion to int, so that a far-off or NaN position gives an empty patch.
  const bool inside = x >= 0 && y >= 0 && x <= image.width - side && y <= image.height - side;
  return inside ? image.Crop({SaturateCast(x), SaturateCast(y), side, side}) : ConstPlane();
}

// Mean and standard deviation of a patch, in gray levels. The sum of squares fits an int up to
// 33,025 pixels, a side of 181.
struct PatchLevels {
  explicit PatchLevels(ConstPlane patch) {
    int sum = 0, squares = 0;
    for (int y = 0; y < patch.height; ++y) {
      for (int x = 0; x < patch.width; ++x) {
        sum += patch.At(x, y);
        squares += Square<int>(patch.At(x, y));
      }
    }
    const float count = float(patch.width * patch.height);
    mean = float(sum) / count;
    // In a flat patch, rounding can bring the difference just below zero, and the root is then
    // NaN.
    deviation = std::sqrt(float(squares) / count - mean * mean);
  }

  float mean;
  float deviation;
};

}  // namespace

float vdPatchNCC(ConstPlane a, ConstPlane b, ImagePoint in_a, ImagePoint in_b, int side) {
  const ConstPlane first = PatchAround(a, in_a, side), second = PatchAround(b, in_b, side);
  // A score of 0 is below both acceptance limits, so the point is dropped later.
  if (!first || !second) return 0;
  const PatchLevels one(first), other(second);
  // Negating the whole test also catches a NaN deviation, and keeps the division below away from
  // zero.
  if (!(one.deviation > kFlatDeviation && other.deviation > kFlatDeviation)) return 0;
  int sum = 0;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      // Each product becomes an integer before it is added, so the score is close to the exact
      // correlation but not equal to it.
      sum += SaturateCast((first.At(x, y) - one.mean) * (second.At(x, y) - other.mean));
    }
  }
  return float(sum) / (one.deviation * other.deviation * float(side * side));
}

// The backward run starts at the rounded target, so its result is off by that rounding. In one
// dimension, with source 10 and target 20.6, it starts at 21 and a perfect return ends at 10.4:
// 20.6 + 10.4 - 21 - 10 = 0.
float vdForwardBackwardError(ImagePoint source, ImagePoint target, ImagePoint back) {
  const ImagePoint start{std::floor(target.x + 0.5f), std::floor(target.y + 0.5f)};
  return (target + back - start - source).Length();
}

void vdTrackPointsWorker(_VDOFRegistration& tracker, Range points, ImagePoint flow) {
  const auto share = [&](auto& list) {
    return std::span(list).subspan(points.first, points.size());
  };
  const std::span sources = share(tracker.refPoints), targets = share(tracker.trackedPoints);
  const std::span returns = share(tracker.backPoints);
  const std::span status = share(tracker.status);
  // Both passes share this list, and PackSurvivors drops the points whose entry is 0 at the end.
  std::ranges::fill(status, 1);
  vdTrackPyramidLK(tracker.reference, tracker.current, tracker.numLevels, tracker.window,
                   {sources, targets, status}, flow);
  // Must follow the forward pass, whose targets are its starting points. The images change places
  // and the expected motion is reversed.
  vdTrackPyramidLK(tracker.current, tracker.reference, tracker.numLevels, tracker.window,
                   {targets, returns, status}, flow * -1);

  // The compared patch is as wide as the tracking window: a half width of 7 gives 15 pixels.
  const int side = 2 * std::clamp(tracker.window.half_width, 0, TrackWindow::kLargest) + 1;
  for (int i = 0; i < points.size(); ++i) {
    tracker.ncc[points.first + i] =
        vdPatchNCC(tracker.reference.image, tracker.current.image, sources[i], targets[i], side);
    tracker.fbError[points.first + i] = vdForwardBackwardError(sources[i], targets[i], returns[i]);
  }
}

void vdTrackPoints(_VDOFRegistration& tracker, _VDRect outer, _VDRect inner, ConstPlane frame,
                   ImagePoint flow, int threads) {
  const int count = SelectPoints(tracker, outer, inner);
  tracker.SetCurrent(frame);
  ForEachRange(count, threads, [&](Range points) { vdTrackPointsWorker(tracker, points, flow); });
  // Has to wait for all ranges, because it moves points across their borders.
  PackSurvivors(tracker, count);
}

void vdTrackOFFrame(_VDOFRegistration& tracker, ConstPlane frame, int threads) {
  tracker.selectRing = false;
  // Copied anew for each frame, since PackSurvivors rearranges refPoints. A count of -1 copies
  // nothing.
  std::copy_n(tracker.storedPoints.begin(), std::clamp(tracker.numStoredPoints, 0, kMaxPoints),
              tracker.refPoints.begin());
  // The corners are inclusive, so this leaves out a border of one pixel: columns 1 to 638 of 640.
  const _VDRect inside{1, 1, tracker.width - 2, tracker.height - 2};
  vdTrackPoints(tracker, inside, inside, frame, tracker.initialFlow, threads);
}

HeapPtr<Crew> vdCreateTrackWorkers(int count) {
  constexpr int kMaxWorkers = 10;
  return HeapNew<Crew>(SystemHeap(), std::clamp(count, 1, kMaxWorkers));
}

}  // namespace vxcam::superphoto
