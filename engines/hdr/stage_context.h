// What the stages of one process call share.
#pragma once

#include "engines/hdr/face_search.h"
#include "vxcam/hdr.h"

namespace vxcam::hdr {

class Progress {
 public:
  static constexpr int kTotal = 100;

  Progress() = default;
  Progress(HdrProgressFn report, void* context) : report_(report), context_(context) {}

  // These two give kFbAborted when the host wants the call to stop.
  [[nodiscard]] FbStatus Begin() const { return Report(0, kTotal); }
  [[nodiscard]] FbStatus Advance(int work) { return Report(1, done_ += work); }
  void End() const { Report(2, 0); }

  int remaining() const { return kTotal - done_; }

 private:
  FbStatus Report(int phase, int value) const {
    return report_ && report_(context_, phase, value) != 0 ? kFbAborted : kFbOk;
  }

  HdrProgressFn report_ = nullptr;
  void* context_ = nullptr;
  int done_ = 0;
};

struct HdrStageContext {
  FbHeap* heap;  // only the calling thread allocates
  int scale_shift;
  const FaceSearch* face_search = nullptr;  // null when faces do not steer the merge
  bool stretch = false;
  bool overlay_on_one_thread = false;
  Progress progress = {};
};

}  // namespace vxcam::hdr
