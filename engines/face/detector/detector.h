// The state behind an FdDetector, which the stages of a detection share.
#pragma once

#include "engines/face/detector/cascade/classify.h"
#include "engines/face/detector/effort.h"
#include "engines/face/detector/face.h"
#include "engines/face/detector/frame.h"
#include "engines/face/detector/passes.h"
#include "engines/face/detector/primary_face.h"
#include "engines/face/detector/scales.h"
#include "engines/face/detector/video/schedule.h"

namespace vxcam::face {

// The caller's callback. Begin and Step return true when the caller wants to stop.
struct Progress {
  bool Begin(int total) const { return Call(kFdProgressBegin, total); }
  bool Step(int work) const { return Call(kFdProgressStep, work); }
  bool End() const { return Call(kFdProgressEnd, 0); }
  bool Call(int phase, int value) const { return callback && callback(user, phase, value) != 0; }

  FdProgressFn callback = nullptr;
  void* user = nullptr;
};

// The threads of a still detection, the caller's among them: as many as the beautifier's retouch
// stages share. Video keeps its search on the caller's thread, within its frame's budget.
inline constexpr int kStillScanThreads = 4;

class ScanCrew;

struct Detector : FdDetector {
  Detector(const FdDetectorOps* operations, FbHeap* memory, const Variant& entry_point)
      : FdDetector{operations}, heap(memory), variant(entry_point), faces(memory) {}

  FdFrameStats& stats() { return frame.picture.stats; }
  const FdFrameStats& stats() const { return frame.picture.stats; }
  FbRect bounds() const { return frame.picture.image.bounds(); }

  // In video, small windows of a dim scene are too noisy for the untrained roll check.
  FdSearch Search(FdPose pose) const {
    return {pose, tuning.miss_budget,
            !settings.video() || stats().scene_class == SceneClass::kNormal};
  }

  // Fixed at creation.
  FbHeap* const heap;
  const Variant& variant;
  ScanPasses passes;

  Settings settings;
  Tuning tuning = Tuning::From(settings);
  int scan_threads = kStillScanThreads;  // any count finds the same faces
  ScanCrew* crew = nullptr;              // while a still detection runs

  // Set up for each picture.
  int frame_width = 0;  // the caller's, which may be odd
  int frame_height = 0;
  int angle_offset = 0;
  ScaleList scales;
  ScanSteps steps;
  Progress progress;
  Frame frame;

  FaceList faces;
  uint32_t face_count = 0;  // what max_detections limits
  bool face_added = false;
  PrimaryFace primary;
  bool mode_changed = false;
  bool started = false;  // a picture has been searched

  // Video spreads the scan of one frame, which it holds aside, over the frames that follow.
  Frame held_frame;
  int frames_since_full = 0;
  bool converted_roi = false;  // this frame's integral images are in the held frame
  FbRect track_region = {};    // all that the frames between full scans need converted
  bool region_only = false;    // and all that this frame has
  EffortControl effort;
  ScanSchedule schedule;
  int lighting_cycle = 0;  // full scans without a face, of the seven that try every lighting
  uint32_t last_face_id = 0;
};

// Exchanges the integral images with the held frame's, and between full scans the pictures too.
// Does nothing when every frame is scanned in full.
inline void FdSwapFrameBuffers(Detector& detector) {
  if (detector.settings.max_interval <= 1) return;
  std::swap(detector.frame.integrals, detector.held_frame.integrals);
  if (detector.frames_since_full != 0) {
    std::swap(detector.frame.picture, detector.held_frame.picture);
  }
}

// Works on the held frame for the length of a scope.
class ScopedFrameSwap {
 public:
  ScopedFrameSwap(Detector& detector, bool wanted) : detector_(detector), wanted_(wanted) {
    if (wanted_) FdSwapFrameBuffers(detector_);
  }
  ScopedFrameSwap(const ScopedFrameSwap&) = delete;
  ~ScopedFrameSwap() {
    if (wanted_) FdSwapFrameBuffers(detector_);
  }

 private:
  Detector& detector_;
  const bool wanted_;
};

inline void FdFreeWorkBuffers(Detector& detector) {
  detector.frame.Free();
  detector.held_frame.Free();
}

}  // namespace vxcam::face
