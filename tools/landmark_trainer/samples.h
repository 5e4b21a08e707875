// Patches as the library cuts them, after the stages that are already trained.
#pragma once

#include <functional>

#include "engines/face/landmarks/fitter.h"
#include "tools/landmark_trainer/scene.h"

namespace vxcam::face::landmarks::training {

struct Sample {
  ConstPlane pixels() const { return patch.pixels.view(); }

  FfdFace face;
  FacePatch patch;
  Shape truth;  // in the patch
};
using Samples = std::vector<Sample>;

// Where in the fit the patches are cut.
struct Moment {
  int level;
  int pass = 0;  // of level 1
  bool without_mouth = false;
};

// From `count` scenes, less those whose face is too small for the level, started as `starts` says.
Samples Collect(const Studio& studio, const Model& model, Moment moment, size_t count,
                const Starts& starts);

// Each point's mean distance from the truth, in pixels of the patch, after `fit` has moved it.
using Fit = std::function<void(const Sample& sample, Shape& points)>;
using PointErrors = std::array<double, kLandmarkCount>;
PointErrors MeanErrors(std::span<const Sample> samples, const Fit& fit);

double MeanOver(Part part, const PointErrors& errors);

// One line of the training's log: the errors before and after `fit`.
void Report(const char* stage, std::span<const Sample> samples, const Fit& fit);

}  // namespace vxcam::face::landmarks::training
