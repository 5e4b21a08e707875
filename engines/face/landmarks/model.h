// The trained tables of the four levels. tools/landmark_trainer writes them to models/landmarks.
//
// Each level has a `reference`, in Q16 pixels of its patch. Limits are Q16 pixels. Regressors and
// search weights stand in the order of the points that use them.
#pragma once

#include "engines/face/landmarks/appearance.h"
#include "engines/face/landmarks/placement.h"
#include "engines/face/landmarks/point_step.h"
#include "engines/face/landmarks/refiner.h"
#include "engines/face/landmarks/shape_model.h"

namespace vxcam::face::landmarks {

// Moves some coarse points by a linear function of all their descriptors: for each descriptor
// value, a weight for each point's x, then one for each point's y.
template <int kTargets>
using JointWeights = int16_t[kTargets * kDescriptorSize * 2 * kTargets];

struct Level1Model {
  BaseShapes base_shapes;
  Shape reference;
  ShapeModelTable<kCoarsePointCount, 12> shape;
  int32_t limits[12];
  ShapeModelTable<kCoarseMouth.count, 4> mouth;
  ShapeModelTable<kCoarseJaw.count, 6> jaw;
  AppearanceModel appearance;
  int16_t global_steps[kGlobalModes][kAppearanceSize];  // from the residual to Q16 pixels
  int32_t step_limits[kGlobalModes];
  PointRegressor regressors[kCoarseJaw.first];
  DescriptorWeights searches[kCoarseJaw.count];
  JointWeights<20> joint_a;
  JointWeights<13> joint_b;
  JointWeights<17> joint_c;
  JointWeights<8> joint_d;
};

// How levels 2 and 3 move each point: the twelve at the sides of the jaw search.
struct PointModels {
  PointRegressor regressors[50];
  DescriptorWeights searches[12];
};

struct Level2Model {
  Shape reference;
  ShapeModelTable<kLandmarkCount, 24> shape;
  int32_t limits[24];
  ShapeModelTable<kEyes.count, 10> eyes;
  ShapeModelTable<kLips.count, 6> lips;
  PointModels points;
  Refiners refiners;
};

struct Level3Model {
  Shape reference;
  ShapeModelTable<kLandmarkCount, 36> shape;
  int32_t limits[36];
  ShapeModelTable<kEyes.count, 16> eyes;
  ShapeModelTable<kLips.count, 12> lips;
  ShapeModelTable<kNose.count, 6> nose;
  PointModels points;
  Refiners refiners;
};

struct Level4Model {
  Shape reference;
  ShapeModelTable<kEyes.count, 10> eyes;
  ShapeModelTable<kLips.count, 12> lips;
  PointRegressor regressors[kEyes.count + kLips.count];
  Refiners refiners;
};

struct Model {
  Level1Model level1;
  Level2Model level2;
  Level3Model level3;
  Level4Model level4;
};

extern const Model kTrainedModel;

}  // namespace vxcam::face::landmarks
