// Level 1. Both of its passes use the same weights, so these are trained on the first pass and then
// again with the samples that the second pass meets.
#include "engines/face/landmarks/coarse_level.h"
#include "tools/landmark_trainer/least_squares.h"
#include "tools/landmark_trainer/levels.h"
#include "tools/landmark_trainer/point_training.h"
#include "tools/landmark_trainer/shape_training.h"

namespace vxcam::face::landmarks::training {
namespace {

// The samples of passes 0 and 1.
using Passes = std::array<Samples, 2>;

CoarseShape StartOf(const Sample& sample) { return FfdReduceShape37(sample.patch.points); }
CoarseShape TruthOf(const Sample& sample) { return FfdReduceShape37(sample.truth); }

// Measures one pass by itself on the samples collected for it. Of the mode weights in the sample's
// face only the first is handed on.
void ReportPass(const char* stage, const Samples& samples, const Level1Model& model, int pass) {
  Report(stage, samples, [&](const Sample& sample, Shape& points) {
    FfdFace face = {sample.face.description, {sample.face.mode_weights[0]}};
    FfdFitLevel1(face, model, sample.pixels(), points, pass, /*tracking=*/false);
  });
}

// From the first pass, whose poor starts put shifts, turn and scale among the global modes.
void TrainShapeModels(const Samples& samples, Level1Model& model) {
  // Cuts the same run of points out of each true shape, reduced to the coarse points, so one
  // routine can train the whole shape, the mouth and the jaw.
  const auto truths = [&](Part part) {
    PointSets sets;
    for (const Sample& sample : samples) {
      const CoarseShape truth = TruthOf(sample);
      sets.emplace_back(part.Of(truth).begin(), part.Of(truth).end());
    }
    return sets;
  };
  // The global step aligns a shape with the mean and also projects it. With the reference as the
  // mean that alignment does nothing, so no difference is counted twice.
  CoarseShape mean = FfdReduceShape37(model.reference);
  for (Point& p : mean) p = p / 64;
  // Only the whole shape gets limits and a prescribed mean. SolveGlobalStep later copies these
  // limits, so this must run before it.
  TrainShapeModel(truths({0, kCoarsePointCount}), model.shape.values, model.limits, mean);
  TrainShapeModel(truths(kCoarseMouth), model.mouth.values);
  TrainShapeModel(truths(kCoarseJaw), model.jaw.values);
}

// A row holds the descriptors at all true points of one sample, end to end. Training at the true
// points makes the model describe what a well placed shape looks like.
void TrainAppearance(std::span<const Sample> samples, AppearanceModel& model) {
  Observations observations(samples.size(), kAppearanceSize);
  ForEach(samples.size(), [&](size_t i) {
    auto to = observations[i].begin();
    for (const Descriptor& descriptor : DescribeShape(samples[i].pixels(), TruthOf(samples[i])))
      to = std::ranges::copy(descriptor, to).out;
  });
  // Centre also takes the mean off the rows in place, so it must run before the second moments are
  // formed. Otherwise the strongest axis would mostly point at the mean instead of along the
  // variation.
  std::ranges::transform(Centre(observations), model.mean, RoundWeight);
  const std::vector<Axis> axes = PrincipalAxes(SecondMoments(observations), kAppearanceVectors);
  // An axis has length 1, so its components lie between -1 and 1 and need the fixed-point scale to
  // survive rounding to whole numbers.
  for (int j = 0; j < kAppearanceVectors; ++j) {
    for (int k = 0; k < kAppearanceSize; ++k)
      model.basis[j][k] = RoundWeight(axes[j].direction[k] * kOneQ16);
  }
}

// Of the residual, followed by the correction that each global mode needs.
Matrix GlobalStepMoments(const Samples& samples, const Level1Model& model, int pass) {
  // The features and their targets share a row, so one moment matrix holds all that the regression
  // needs, and the matrices of two passes can simply be added.
  Observations observations(samples.size(), kAppearanceSize + kGlobalModes);
  ForEach(samples.size(), [&](size_t i) {
    const CoarseShape start = StartOf(samples[i]);
    const GlobalPose pose = StartingPose(samples[i].face, model, start, pass);
    CoarseShape truth = TruthOf(samples[i]);
    // Moves the truth with the alignment found for the start, not with one of its own. The wanted
    // modes and those of the pose are then measured in the same frame and can be subtracted.
    for (Point& p : truth)
      p = pose.alignment.similarity.Apply(p - pose.alignment.centroid) + kModelCentre;
    int32_t wanted[kGlobalModes];
    ProjectShape(model.shape, truth, wanted);

    std::ranges::copy(
        FfdReconstructAppearance(DescribeShape(samples[i].pixels(), start), model.appearance),
        observations[i].begin());
    // The target is what the pose still lacks: a wanted mode of 50 with 30 already in the pose
    // gives 20.
    for (int k = 0; k < kGlobalModes; ++k)
      observations[i][kAppearanceSize + k] = float(wanted[k] - pose.modes[k]);
  });
  return SecondMoments(observations);
}

// One factorisation serves all modes. Row kAppearanceSize + k of the moments holds the products of
// target k with the features, which come first in that row.
void SolveGlobalStep(const Matrix& moments, Level1Model& model) {
  const Ridge ridge(moments, kAppearanceSize, 0.1);
  for (int k = 0; k < kGlobalModes; ++k) {
    std::ranges::transform(ridge.Solve(moments[kAppearanceSize + k]), model.global_steps[k],
                           RoundWeight);
    model.step_limits[k] = model.limits[k];
  }
}

// Needs the global step solved already, since the points are trained from where that step leaves
// each shape. In the first call the second pass is still empty and adds nothing.
void TrainPointSteps(const Passes& passes, Level1Model& model) {
  std::vector<const Sample*> samples;
  std::vector<CoarseShape> starts;
  for (int pass = 0; pass < 2; ++pass) {
    const size_t first = samples.size();
    for (const Sample& sample : passes[pass]) samples.push_back(&sample);
    // Grown before the threads start, so each writes to a place of its own. With 5 samples in pass
    // 0, sample 2 of pass 1 goes to starts[7].
    starts.resize(samples.size());
    ForEach(passes[pass].size(), [&](size_t i) {
      const Sample& sample = passes[pass][i];
      GlobalPose pose = StartingPose(sample.face, model, StartOf(sample), pass);
      starts[first + i] =
          TakeGlobalStep(model, DescribeShape(sample.pixels(), StartOf(sample)), pose);
    });
  }
  ForEach(kCoarsePointCount, [&](size_t point) {
    PointExamples examples;
    for (size_t i = 0; i < samples.size(); ++i)
      examples.push_back({samples[i]->pixels(), starts[i][point], TruthOf(*samples[i])[point]});
    // Jaw points are searched for and the others regressed. The searches are numbered from the
    // first jaw point, while the regressors keep the number of the point.
    if (kCoarseJaw.Contains(point)) {
      model.searches[point - kCoarseJaw.first] = TrainSearch(examples, CoarseSearchGrid(point));
    } else {
      model.regressors[point] = TrainRegressor(examples, FfdPatchDescriptorA);
    }
  });
}

// Predicts the steps of all target points together from all their descriptors. For 3 targets a row
// holds 3 descriptors, then 3 x steps, then 3 y steps.
void TrainJointWeights(const Samples& samples, JointLayout layout, std::span<int16_t> weights) {
  const size_t count = layout.targets.size(), features = count * kDescriptorSize;
  Observations observations(samples.size(), features + 2 * count);
  ForEach(samples.size(), [&](size_t i) {
    const CoarseShape start = StartOf(samples[i]), truth = TruthOf(samples[i]);
    const Appearance appearance = DescribeShape(samples[i].pixels(), start);
    for (size_t j = 0; j < count; ++j) {
      const int point = layout.targets[j];
      std::ranges::copy(appearance[point], &observations[i][j * kDescriptorSize]);
      // The steps are learnt in finer units, so that the rounded weights keep fractions of a
      // pixel. With a shift of 1 the factor is 8, and a step of 3 becomes 24.
      const Point step = (truth[point] - start[point]) * (4 << layout.shift);
      observations[i][features + j] = float(step.x);
      observations[i][features + count + j] = float(step.y);
    }
  });
  const Matrix moments = SecondMoments(observations);
  const Ridge ridge(moments, features, 0.1);
  for (size_t output = 0; output < 2 * count; ++output) {
    const Vector solution = ridge.Solve(moments[features + output]);
    // Stored by feature, with the outputs of one feature side by side. For 3 targets there are 6
    // outputs, and the weight of feature 2 for output 4 is at 2 * 6 + 4 = 16.
    for (size_t f = 0; f < features; ++f)
      weights[f * 2 * count + output] = RoundWeight(solution[f]);
  }
}

void TrainRegressionStrategy(const Studio& studio, const Starts& starts, Model& model) {
  Level1Model& level = model.level1;
  Samples samples =
      Collect(studio, model, {1, 0, /*without_mouth=*/true}, studio.face_count(), starts);
  TrainJointWeights(samples, kJointA, level.joint_a);
  TrainJointWeights(samples, kJointB, level.joint_b);
  ReportPass("  no mouth, first", samples, level, 0);
  // Collected only after A and B are trained, because the second pass starts from what the first
  // one makes of a face. C and D then learn from those starts.
  samples = Collect(studio, model, {1, 1, /*without_mouth=*/true}, studio.face_count(), starts);
  TrainJointWeights(samples, kJointC, level.joint_c);
  TrainJointWeights(samples, kJointD, level.joint_d);
  ReportPass("  no mouth, second", samples, level, 1);
}

}  // namespace

// The order matters: each step reads what the earlier ones left in the model. The base shapes give
// the reference, the appearance and shape models give the moments, and the global step gives the
// starts of the point steps.
void TrainLevel1(const Studio& studio, const Starts& starts, Model& model) {
  Level1Model& level = model.level1;
  level.base_shapes = TrainBaseShapes(studio);
  level.reference = ReferenceShape(studio, level.base_shapes, 1);
  Passes passes = {Collect(studio, model, {1, 0}, studio.face_count(), starts)};
  // Needs at least 8000 samples in the first pass.
  TrainAppearance(std::span(passes[0]).first(8000), level.appearance);
  TrainShapeModels(passes[0], level);
  Matrix moments = GlobalStepMoments(passes[0], level, 0);
  SolveGlobalStep(moments, level);
  TrainPointSteps(passes, level);

  // These samples depend on the weights just trained, so they are collected here and not along
  // with the first pass. They are not collected again after the weights change below.
  passes[1] = Collect(studio, model, {1, 1}, studio.face_count(), starts);
  const Matrix second_pass = GlobalStepMoments(passes[1], level, 1);
  // Each matrix is a mean over its own samples, so both passes count equally whatever their sizes.
  // The sum need not be halved: the penalty follows the mean square of the features, so a common
  // factor cancels out of the solution.
  for (size_t i = 0; i < moments.values.size(); ++i) moments.values[i] += second_pass.values[i];
  SolveGlobalStep(moments, level);
  TrainPointSteps(passes, level);
  ReportPass("  first pass", passes[0], level, 0);
  ReportPass("  second pass", passes[1], level, 1);
  TrainRegressionStrategy(studio, {.detected = starts.detected}, model);
}

}  // namespace vxcam::face::landmarks::training
