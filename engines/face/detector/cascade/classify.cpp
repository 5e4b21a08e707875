// Takes a window through bounds, contrast, pose and model choice to its cascade.
#include "engines/face/detector/cascade/classify.h"

#include "engines/face/detector/cascade/models.h"

namespace vxcam::face {
namespace {

// Takes a window through tests that must come in order: bounds before any pixel sums are used,
// contrast before the window is normalised, then pose before the cascade. The search path carries
// its pose and contrast from call to call in FdSearch. The strict checks share this helper, keep
// no state and forgive no misses.
int CheckStrictly(const FdLevel& level, FdPose pose, int x, int y, const FdCascadeModel* model) {
  if (!level.Contains(x, y)) return kWindowOutside;
  const int normaliser = level.Normaliser(x, y);
  if (normaliser == kNoContrast) return kWindowFlat;
  if (!model) return kWindowBadSelector;
  // Only the orientation is needed, as the caller brings the model. A small window of a profile
  // has no face models but still has an orientation, so its eyes can be checked.
  const auto orientation = FdSelectModel(pose, level.window_size()).orientation;
  if (!orientation) return kWindowOutside;
  return FdEvalStage(level.Window(x, y, normaliser), *orientation, *model);
}

}  // namespace

int FdClassifyWindow(const FdLevel& level, FdSearch& search, int x, int y, unsigned request) {
  if (!level.Contains(x, y)) return kWindowOutside;
  if (request & kMeasureContrast) search.normaliser = level.Normaliser(x, y);
  // A new search holds kNoContrast, so its windows count as flat until a request measures.
  if (search.normaliser == kNoContrast) return kWindowFlat;

  const FdWindow window = level.Window(x, y, search.normaliser);
  const bool large = level.window_size() == kLargeWindow;
  if (large && !(request & (kAlternateModel | kKeepPose)))
    search.pose = FdRollYawCheck(window, search.pose, search.roll_check);

  // This must follow the pose check: a roll corrected from 0 to 30 selects another model here and
  // halves the forgiven misses below.
  const auto [models, orientation] = FdSelectModel(search.pose, level.window_size());
  if (!models) return kWindowOutside;
  const FdCascadeModel& model = request & kAlternateModel ? models->alternate : models->primary;
  return FdEvalStage(window, *orientation, model,
                     search.ForgivenMisses(model, level.window_size()));
}

int FdVerifyWindow(const FdLevel& level, FdPose pose, int x, int y) {
  return CheckStrictly(level, pose, x, y, &kEyeModel);
}

int FdFaceCheckWindow(const FdLevel& level, FdPose pose, int x, int y) {
  return CheckStrictly(level, pose, x, y, &kFaceConfidenceModel);
}

int FdWindowScore(const FdLevel& level, FdPose pose, int x, int y, int selector) {
  // An unknown selector leaves this null, which is reported only after the bounds and contrast
  // tests pass.
  const FdCascadeModel* model = nullptr;
  if (selector == kSelectEyeModel) model = &kEyeModel;
  if (selector == kSelectEyeConfidenceModel) model = &kEyeConfidenceModel;
  return CheckStrictly(level, pose, x, y, model);
}

}  // namespace vxcam::face
