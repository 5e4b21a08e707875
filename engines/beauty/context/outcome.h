// Folds the statuses of several faces or steps into one.
#pragma once

#include "vxcam/fb_types.h"

namespace vxcam::beauty {

constexpr bool IsError(FbStatus status) { return status != kFbOk && status != kFbNothingDone; }

// The first error; else kFbOk when anything was done; else kFbNothingDone.
class Outcome {
 public:
  void Add(FbStatus status) {
    if (!failed() && status != kFbNothingDone) status_ = status;
  }

  bool failed() const { return IsError(status_); }
  FbStatus status() const { return status_; }

 private:
  FbStatus status_ = kFbNothingDone;
};

}  // namespace vxcam::beauty
