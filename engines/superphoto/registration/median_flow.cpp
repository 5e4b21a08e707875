// Median flow: adaptive thresholds, then medians of the shift and of the change of scale.
#include "engines/superphoto/registration/median_flow.h"

#include <numeric>

#include "engines/common/numeric.h"
#include "engines/superphoto/registration/rank.h"
#include "engines/superphoto/registration/sort.h"
#include "engines/superphoto/registration/tracking.h"

namespace vxcam::superphoto {
namespace {

// Thins the results of a tracking run to the points that match and return well, then takes medians
// of their displacement and, for boxes, of the change in distance between successive points.
// Filtering comes first, because the medians read flowX and flowY, which it fills for the points
// it keeps. It shrinks pointCount and packs the point lists in place, so it needs fresh tracking
// results before it runs again.
float MedianOf(const PointList<float>& values, int count) {
  return vdMedianFloat(std::span(values).first(count));
}

ImagePoint MedianFlowOf(const _VDOFRegistration& tracker) {
  return {MedianOf(tracker.flowX, tracker.pointCount), MedianOf(tracker.flowY, tracker.pointCount)};
}

// From the distances between successive points; 0 for a single point.
float MedianScale(const _VDOFRegistration& tracker) {
  PointList<float> ratios;
  int count = 0;
  for (int i = 1; i < tracker.pointCount; ++i) {
    // The ratios are of squared lengths, so one root of their median is enough: a distance that
    // grows from 10 to 11 gives 1.21 here and 1.1 in the end.
    ratios[count++] = (tracker.trackedPoints[i] - tracker.trackedPoints[i - 1]).SquaredLength() /
                      (tracker.refPoints[i] - tracker.refPoints[i - 1]).SquaredLength();
  }
  return std::sqrt(MedianOf(ratios, count));
}

float MeanOfWorstTenth(std::span<float> values) {
  constexpr double kLeastWorst = 5;
  if (values.size() <= kLeastWorst) return 1;
  vdSortDescending(values);
  const double worst = std::max(kLeastWorst, 0.1 * values.size());
  return std::accumulate(values.begin(), values.begin() + SaturateCast(std::ceil(worst)), 0.0f) /
         float(worst);
}

}  // namespace

void vdFilterTrackedPoints(_VDOFRegistration& tracker) {
  tracker.medianNcc = MedianOf(tracker.ncc, tracker.pointCount);
  tracker.medianFbError = MedianOf(tracker.fbError, tracker.pointCount);
  const float size = float(tracker.width + tracker.height);
  // The median sets the limit only within bounds tied to the image: with width 640 and height 480
  // it stays between 0.56 and 2.24. Likewise a median correlation of 0.97 still admits points down
  // to 0.9.
  const float most_error = std::clamp(tracker.medianFbError, 0.0005f * size, 0.002f * size);
  const float least_ncc = std::clamp(tracker.medianNcc, 0.65f, 0.9f);

  int kept = 0;
  for (int i = 0; i < tracker.pointCount; ++i) {
    // Negating the whole test also rejects a point whose score is NaN.
    if (!(tracker.ncc[i] >= least_ncc && tracker.fbError[i] <= most_error)) continue;
    const ImagePoint flow = tracker.trackedPoints[i] - tracker.refPoints[i];
    tracker.flowX[kept] = flow.x;
    tracker.flowY[kept] = flow.y;
    // `kept` never passes `i`, so no entry is overwritten before it has been read.
    for (auto* list : {&tracker.refPoints, &tracker.trackedPoints, &tracker.backPoints}) {
      (*list)[kept] = (*list)[i];
    }
    // ncc and fbError stay in their old places; this index leads from a kept point back to its
    // scores.
    tracker.keptIndex[kept++] = i;
  }
  tracker.pointCount = kept;
}

BoxMotion vdPredictBoxMedianFlow(_VDOFRegistration& tracker, _VDRect box, int count) {
  tracker.pointCount = std::clamp(count, 0, kMaxPoints);
  vdFilterTrackedPoints(tracker);
  if (tracker.pointCount < tracker.minTrackedPoints) {
    tracker.medianFlow = kUnknownFlow;
    return {box, {}};
  }
  const ImagePoint shift = tracker.medianFlow = MedianFlowOf(tracker);
  // x1 belongs to the box, hence the + 1: columns 10 to 49 are 40 wide, and a scale of 1.1 moves
  // each side out by 2.
  const float growth = (MedianScale(tracker) - 1) * (float(box.x1) - float(box.x0) + 1) / 2;
  const auto moved = [](int side, float by, float outward) {
    return SaturateCast(float(side) + by + outward + 0.5);
  };
  return {{moved(box.x0, shift.x, -growth), moved(box.y0, shift.y, -growth),
           moved(box.x1, shift.x, growth), moved(box.y1, shift.y, growth)},
          shift};
}

std::optional<ImagePoint> vdTrackBoxMedianFlow(ConstPlane reference, ConstPlane frame, _VDRect box,
                                               _VDRect bounds) {
  const TrackerPtr tracker = vdSetOFReference(reference);
  if (!tracker) return std::nullopt;
  vdTrackPoints(*tracker, box, bounds, frame, {}, 1);
  return vdPredictBoxMedianFlow(*tracker, box, tracker->pointCount).shift;
}

MotionStatistics vdGetMotionStatistics(_VDOFRegistration& tracker) {
  vdFilterTrackedPoints(tracker);
  const int count = tracker.pointCount;
  // Returns before the medians, so medianFlow keeps its earlier value.
  if (count == 0) return {};
  tracker.medianFlow = MedianFlowOf(tracker);
  PointList<float> squares;
  float sum = 0;
  for (int i = 0; i < count; ++i) {
    squares[i] =
        (ImagePoint{tracker.flowX[i], tracker.flowY[i]} - tracker.medianFlow).SquaredLength();
    sum += std::sqrt(squares[i]);
  }
  return {tracker.medianFlow.Length(), sum / float(count),
          MeanOfWorstTenth(std::span(squares).first(count))};
}

}  // namespace vxcam::superphoto
