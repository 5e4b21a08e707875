// The two strategies of level 1: by appearance, and by joint regression from known eyes.
#include "engines/face/landmarks/coarse_level.h"

namespace vxcam::face::landmarks {
namespace {

constexpr int kFittedVectors = 9;
constexpr int32_t kStepLimit = 5 * kOneQ10;

void MovePoints(const Level1Model& model, ConstPlane patch, const Appearance& appearance,
                int max_x_range, CoarseShape& shape) {
  for (int i = 0; i < kCoarseJaw.first; ++i)
    RegressPoint(model.regressors[i], appearance[i], kStepLimit, shape[i]);
  for (int i = kCoarseJaw.first; i < kCoarsePointCount; ++i) {
    SearchGrid grid = CoarseSearchGrid(i);
    grid.x_range = std::min(grid.x_range, max_x_range);
    FfdSearchPoint(patch, shape[i], model.searches[i - kCoarseJaw.first], grid,
                   FfdPatchDescriptorB);
  }
}

void RegularizeMouth(const Level1Model& model, CoarseShape& shape) {
  FfdRegularizePart(model.mouth, kCoarseMouth.Of(shape), 4);
}
void RegularizeJaw(const Level1Model& model, CoarseShape& shape) {
  FfdRegularizePart(model.jaw, kCoarseJaw.Of(shape), 6);
}

CoarseShape ShapeOf(const GlobalPose& pose, ShapeModel model) {
  CoarseShape shape;
  for (int i = 0; i < kCoarsePointCount; ++i) {
    const Point mean = model.Mean(i) - kModelCentre * 64;
    int64_t x = mean.x * 8, y = mean.y * 8;  // Q19
    for (int k = 0; k < kGlobalModes; ++k) {
      x += (int64_t{model.Basis(k, i).x} * (pose.modes[k] >> 6)) >> 7;
      y += (int64_t{model.Basis(k, i).y} * (pose.modes[k] >> 6)) >> 7;
    }
    shape[i] =
        pose.alignment.similarity.Undo(BoundedPoint(x >> 9, y >> 9)) + pose.alignment.centroid;
  }
  return shape;
}

void FitByAppearance(FfdFace& face, const Level1Model& model, ConstPlane patch, int pass,
                     bool tracking, CoarseShape& shape) {
  Appearance appearance = DescribeShape(patch, shape);
  GlobalPose pose = StartingPose(face, model, shape, pass);
  shape = TakeGlobalStep(model, appearance, pose);
  if (pass < 2) {
    appearance = DescribeShape(patch, shape);
    MovePoints(model, patch, appearance, /*max_x_range=*/7, shape);
  }
  if (pass == 0) {
    RegularizeMouth(model, shape);
    RegularizeJaw(model, shape);
  }
  Restraint restraint = {.limits = {model.limits, kFittedVectors}, .damping_divisor = 4};
  if (tracking) restraint.previous = face.cache.coefs1;
  RestrainShape(model.shape, restraint, shape);

  std::ranges::copy(pose.modes, face.cache.global_modes);
  face.cache.score = AppearanceError(FfdReconstructAppearance(appearance, model.appearance));
}

void RegressJointly(JointLayout layout, const int16_t* weights, const Appearance& appearance,
                    CoarseShape& shape) {
  const int count = int(layout.targets.size());
  int64_t sums[2 * kCoarsePointCount] = {};
  for (const int source : layout.targets) {
    for (const uint16_t value : appearance[source]) {
      for (int j = 0; j < 2 * count; ++j) sums[j] += (value * weights[j]) >> layout.shift;
      weights += 2 * count;
    }
  }
  for (int j = 0; j < count; ++j)
    shape[layout.targets[j]] += BoundedPoint(sums[j] >> 2, sums[count + j] >> 2);
}

bool IsWellInside(Point p) {
  return std::min(p.x, p.y) >= 5 * kOneQ10 && std::max(p.x, p.y) <= 91 * kOneQ10;
}

void FitByRegression(const Level1Model& model, ConstPlane patch, int pass, CoarseShape& shape) {
  Appearance appearance = DescribeShape(patch, shape);
  CoarseShape moved = shape;
  if (pass == 0) {
    RegressJointly(kJointA, model.joint_a, appearance, moved);
    RegressJointly(kJointB, model.joint_b, appearance, moved);
  } else {
    RegressJointly(kJointC, model.joint_c, appearance, moved);
    RegressJointly(kJointD, model.joint_d, appearance, moved);
  }
  if (!std::ranges::all_of(moved, IsWellInside)) return;

  shape = moved;
  if (pass != 0) RegularizeJaw(model, shape);
  appearance = DescribeShape(patch, shape);
  MovePoints(model, patch, appearance, /*max_x_range=*/3, shape);
  if (pass != 0) RegularizeMouth(model, shape);
  FfdRegularizePart(model.shape, shape, kFittedVectors);
}

}  // namespace

GlobalPose StartingPose(const FfdFace& face, const Level1Model& model, const CoarseShape& shape,
                        int pass) {
  CoarseShape centred_mean;
  for (int i = 0; i < kCoarsePointCount; ++i)
    centred_mean[i] = ShapeModel(model.shape).Mean(i) - kModelCentre * 64;
  GlobalPose pose = {FfdAlignSimilarity(shape, centred_mean), {}};
  if (pass != 0 || face.mode_weights[0] != 0 || face.mode_weights[1] != 0)
    ProjectShape(model.shape, shape, pose.modes);
  return pose;
}

CoarseShape TakeGlobalStep(const Level1Model& model, const Appearance& appearance,
                           GlobalPose& pose) {
  const AppearanceResidual residual = FfdReconstructAppearance(appearance, model.appearance);
  for (int k = 0; k < kGlobalModes; ++k) {
    int64_t step = 0;
    for (int i = 0; i < kAppearanceSize; ++i) step += model.global_steps[k][i] * residual[i];
    pose.modes[k] +=
        int32_t(std::clamp<int64_t>(step, -model.step_limits[k], model.step_limits[k]));
  }
  return ShapeOf(pose, model.shape);
}

void FfdFitLevel1(FfdFace& face, const Level1Model& model, ConstPlane patch, Shape& points,
                  int pass, bool tracking) {
  CoarseShape shape = FfdReduceShape37(points);
  if (HasEyes(face.description) && !IsGiven(face.description.mouth)) {
    FitByRegression(model, patch, pass, shape);
    std::ranges::fill(face.cache.global_modes, 0);
    face.cache.score = 0;
  } else {
    FitByAppearance(face, model, patch, pass, tracking, shape);
  }
  points = ExpandShape37(shape);
}

}  // namespace vxcam::face::landmarks
