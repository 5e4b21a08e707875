// The whole fit of one face in one image, from the coarsest level to the finest.
#pragma once

#include "engines/face/landmarks/model.h"
#include "engines/face/landmarks/patch.h"

namespace vxcam::face::landmarks {

inline constexpr int kLevelCount = 4;

struct FitOptions {
  int levels = kLevelCount;
  bool trust_eyes = false;
  bool tracking = false;
};

class Fitter {
 public:
  Fitter(FbHeap* heap, const Model& model, FitOptions options, ConstPlane image)
      : heap_(heap), model_(model), options_(options), image_(image) {}

  // Updates the face's cache and state. A face too small for a level keeps what the levels before
  // it found, so only kFbNoMemory is a failure.
  FbStatus Fit(FfdFace& face) const;

  // Clears the cache and places the mean shape. False when the placement is rough.
  bool StartAfresh(FfdFace& face, bool trust_eyes) const;

  // Levels count from 1. Both give kFbUnsupported for a face that is too small.
  FbStatus CutPatch(const FfdFace& face, int level, FacePatch& patch) const;
  FbStatus FfdFitFace(FfdFace& face, int level, int pass) const;

 private:
  struct Start;

  Start Begin(FfdFace& face) const;
  FbStatus FitCoarseLevel(FfdFace& face, const Start& start) const;
  FbStatus Restart(FfdFace& face, bool was_rough) const;
  void StoreCoefficients(FfdFace& face, int refused_level) const;
  const Shape& Reference(int level) const;

  FbHeap* const heap_;
  const Model& model_;
  const FitOptions options_;
  const ConstPlane image_;
};

}  // namespace vxcam::face::landmarks
