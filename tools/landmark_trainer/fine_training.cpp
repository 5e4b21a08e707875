// Levels 2, 3 and 4.
#include <cstdio>

#include "engines/face/landmarks/fine_levels.h"
#include "tools/landmark_trainer/least_squares.h"
#include "tools/landmark_trainer/levels.h"
#include "tools/landmark_trainer/point_training.h"
#include "tools/landmark_trainer/refiner_training.h"
#include "tools/landmark_trainer/shape_training.h"

namespace vxcam::face::landmarks::training {
namespace {

// Trains the levels that follow the coarse one. Each starts by collecting samples with the model
// as trained so far and learning its shape models, then trains its point models, its refiners and
// finally the gains of its regressors. The fit passed down as a callback reads the very level
// being trained, so every change to a regressor or refiner shows in the next measurement. Level 1
// must be trained first, as its base shapes give each reference.
constexpr size_t kSampleCount = 12000;
constexpr size_t kTuningSampleCount = 2000;

// The points come in ascending order, and the packed tables of regressors and searches take their
// numbering from it.
template <typename Predicate>
std::vector<int> PointsWhere(Predicate wanted) {
  std::vector<int> points;
  for (int i = 0; i < kLandmarkCount; ++i) {
    if (wanted(i)) points.push_back(i);
  }
  return points;
}

// Pairs where the sample has the point now with where it belongs, which is the step a point model
// has to learn.
PointExamples ExamplesOf(const Samples& samples, int point) {
  PointExamples examples;
  for (const Sample& sample : samples)
    examples.push_back({sample.pixels(), sample.patch.points[point], sample.truth[point]});
  return examples;
}

// The reference, the samples, and the two part models that every level has.
template <typename Level>
Samples BeginLevel(const Studio& studio, const Starts& starts, Model& model, Level& level,
                   int number) {
  // Clears what an earlier training left, so that the fits run during training see only what this
  // one has learnt.
  level = {};
  level.reference = ReferenceShape(studio, model.level1.base_shapes, number);
  Samples samples = Collect(studio, model, {number}, kSampleCount, starts);
  TrainShapeModel(TrueShapes(samples, kEyes), level.eyes.values);
  TrainShapeModel(TrueShapes(samples, kLips), level.lips.values);
  return samples;
}

void TrainRegressors(const Samples& samples, std::span<const int> points,
                     std::span<PointRegressor> regressors) {
  ForEach(points.size(), [&](size_t i) {
    regressors[i] = TrainRegressor(ExamplesOf(samples, points[i]), KernelOf(points[i]));
  });
}

// Gives each point the gain under which the whole level leaves it nearest the truth.
void ChooseGains(const Samples& samples, std::span<const int> points,
                 std::span<PointRegressor> regressors, const Fit& fit) {
  // The regressors are a view into the level that the fit reads, so trying a gain overwrites them.
  // Each gain is applied to this copy, otherwise 0.7 and then 1.0 would leave 0.7.
  const std::vector<PointRegressor> plain(regressors.begin(), regressors.end());
  std::vector<PointRegressor> best = plain;
  std::vector<double> lowest(points.size(), HUGE_VAL);
  for (const double gain : {0.7, 1.0, 1.3, 1.6, 2.0}) {
    // All points change together before measuring, because the fit of a level lets them influence
    // one another. The choice is still made separately for each point.
    for (size_t i = 0; i < points.size(); ++i) regressors[i] = Amplified(plain[i], gain);
    const PointErrors errors = MeanErrors(std::span(samples).first(kTuningSampleCount), fit);
    for (size_t i = 0; i < points.size(); ++i) {
      // A tie keeps the smaller gain. Errors of 1.9, 1.7, 1.7, 1.8 and 2.0 choose 1.0.
      if (errors[points[i]] < lowest[i]) lowest[i] = errors[points[i]], best[i] = regressors[i];
    }
  }
  // Needed even when the last gain won nowhere, since the level still holds the regressors of that
  // gain.
  std::ranges::copy(best, regressors.begin());
}

// The refiners learn from what the plain regressors leave, and the gains are then chosen with the
// refiners at work. The regressors must be in place before the first report.
void FinishLevel(const Samples& samples, std::span<const int> points,
                 std::span<PointRegressor> regressors, Refiners& refiners, const Fit& fit) {
  TrainRegressors(samples, points, regressors);
  Report("  without refiners", samples, fit);
  TrainRefiners(samples, refiners, fit);
  Report("  with refiners", samples, fit);
  ChooseGains(samples, points, regressors, fit);
  Report("  with gains", samples, fit);
}

template <typename Level>
void TrainWholeShape(const Samples& samples, SearchGrid grid, Level& level, const Fit& fit) {
  TrainShapeModel(TrueShapes(samples, {0, kLandmarkCount}), level.shape.values, level.limits);
  // Searches are packed by rank among the searching points: if those were 3 and 7, they would use
  // searches 0 and 1. They are trained before FinishLevel, whose fits run them.
  const std::vector<int> searching = PointsWhere(IsSearchPoint);
  ForEach(searching.size(), [&](size_t i) {
    level.points.searches[i] = TrainSearch(ExamplesOf(samples, searching[i]), grid);
  });
  FinishLevel(samples, PointsWhere(std::not_fn(IsSearchPoint)), level.points.regressors,
              level.refiners, fit);
}

}  // namespace

void TrainLevel2(const Studio& studio, const Starts& starts, Model& model) {
  const Samples samples = BeginLevel(studio, starts, model, model.level2, 2);
  TrainWholeShape(samples, kLevel2Grid, model.level2, [&](const Sample& sample, Shape& points) {
    FfdFitLevel2(SystemHeap(), model.level2, sample.pixels(), points, {});
  });
}

void TrainLevel3(const Studio& studio, const Starts& starts, Model& model) {
  const Samples samples = BeginLevel(studio, starts, model, model.level3, 3);
  TrainShapeModel(TrueShapes(samples, kNose), model.level3.nose.values);
  TrainWholeShape(samples, kLevel3Grid, model.level3, [&](const Sample& sample, Shape& points) {
    FfdFitLevel3(SystemHeap(), model.level3, sample.pixels(), points);
  });
}

void TrainLevel4(const Studio& studio, const Starts& starts, Model& model) {
  const Samples samples = BeginLevel(studio, starts, model, model.level4, 4);
  // This level has neither a whole-shape model nor searches, so it goes straight to the
  // regressors, and only for the points that move on it.
  FinishLevel(samples, PointsWhere(MovesOnLevel4), model.level4.regressors, model.level4.refiners,
              [&](const Sample& sample, Shape& points) {
                FfdFitLevel4(SystemHeap(), model.level4, sample.pixels(), points);
              });
}

}  // namespace vxcam::face::landmarks::training
