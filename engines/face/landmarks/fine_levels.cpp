// The order of steps on each of the three finer levels.
#include "engines/face/landmarks/fine_levels.h"

namespace vxcam::face::landmarks {
namespace {

void MovePoints(const PointModels& models, ConstPlane patch, int32_t step_limit, SearchGrid grid,
                Shape& points) {
  const PointRegressor* regressor = models.regressors;
  const DescriptorWeights* search = models.searches;
  for (int i = 0; i < kLandmarkCount; ++i) {
    if (IsSearchPoint(i)) {
      FfdSearchPoint(patch, points[i], *search++, grid, KernelOf(i));
    } else {
      RegressPoint(*regressor++, DescribePoint(patch, points[i], KernelOf(i)), step_limit,
                   points[i]);
    }
  }
}

}  // namespace

void FfdFitLevel2(FbHeap* heap, const Level2Model& model, ConstPlane patch, Shape& points,
                  std::span<const int32_t> previous) {
  MovePoints(model.points, patch, 5 * kOneQ10, kLevel2Grid, points);
  FfdRegularizePart(model.eyes, kEyes.Of(points), 10);
  RestrainShape(model.shape, {model.limits, previous, /*damping_divisor=*/3}, points);

  FfdRefineFeaturePoints(heap, patch, model.refiners, kBothPasses, points);
  FfdRegularizePart(model.eyes, kEyes.Of(points), 10);
  FfdRegularizePart(model.lips, kLips.Of(points), 6);
}

void FfdFitLevel3(FbHeap* heap, const Level3Model& model, ConstPlane patch, Shape& points) {
  MovePoints(model.points, patch, 6 * kOneQ10, kLevel3Grid, points);
  FfdRegularizePart(model.eyes, kEyes.Of(points), 16);
  FfdRegularizePart(model.nose, kNose.Of(points), 6);
  FfdRegularizePart(model.lips, kLips.Of(points), 12);
  FfdRegularizePart(model.shape, points, 36);

  FfdRefineFeaturePoints(heap, patch, model.refiners, kMouthPass, points);
  FfdRegularizePart(model.lips, kLips.Of(points), 8);
  RestrainShape(model.shape, {model.limits}, points);

  FfdRefineFeaturePoints(heap, patch, model.refiners, kEyePass, points);
  FfdRegularizePart(model.eyes, kEyes.Of(points), 16);
}

void FfdFitLevel4(FbHeap* heap, const Level4Model& model, ConstPlane patch, Shape& points) {
  const PointRegressor* regressor = model.regressors;
  for (int i = 0; i < kLandmarkCount; ++i) {
    if (!MovesOnLevel4(i)) continue;
    RegressPoint(*regressor++, DescribePoint(patch, points[i], KernelOf(i)), 3 * kOneQ10,
                 points[i]);
  }
  FfdRegularizePart(model.eyes, kEyes.Of(points), 10);
  FfdRegularizePart(model.lips, kLips.Of(points), 12);

  FfdRefineFeaturePoints(heap, patch, model.refiners, kBothPasses, points);
  FfdRegularizePart(model.eyes, kEyes.Of(points), 10);
  FfdRegularizePart(model.lips, kLips.Of(points), 10);
}

}  // namespace vxcam::face::landmarks
