// An HDR engine and its block of memory, for the length of one event. The block is kept for the
// next event of its size.
#pragma once

#include "framework/core/working_memory.h"
#include "vxcam/camera_image.h"
#include "vxcam/hdr.h"

namespace vxcam {

// Failures are logged in the name of `caller`.
class EventEngine {
 public:
  enum class Detail { kPlain, kWithStatus };

  // For frames of the size of `frame`.
  EventEngine(const char* caller, HdrLib* library, const camera_image_t& frame, Detail detail);
  EventEngine(const EventEngine&) = delete;
  ~EventEngine();

  explicit operator bool() const { return engine_ != nullptr; }

  [[nodiscard]] bool Analyze(const camera_image_t& frame, float* darker_ev, float* brighter_ev);
  uint32_t Evaluate(const camera_image_t& frame);
  [[nodiscard]] bool Register(const camera_image_t& frame);

  // Merges the registered frames. On failure `out` is untouched.
  [[nodiscard]] bool MergeInto(const camera_image_t& out);

 private:
  const char* const caller_;
  WorkingMemory block_;
  HdrEngine* engine_ = nullptr;
};

}  // namespace vxcam
