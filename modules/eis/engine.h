// What the eis module asks of a stabiliser engine.
#pragma once

#include <memory>

#include "framework/core/frame.h"
#include "modules/eis/gyro_queue.h"
#include "vxcam/eis_module.h"

namespace vxcam {

struct eis_request_t {
  eis_frame_t frame;
  GyroSamples gyro;
};

// A frame on its way back to the host.
struct eis_done_t {
  static eis_done_t Dropped(const eis_frame_t& frame) {
    return {frame.handle, frame.timestamp_ns, 1};
  }

  void* handle;
  uint64_t timestamp_ns;
  uint32_t dropped;
};

class EisCompletions {
 public:
  // From any thread.
  virtual void eng_eis_callback(eis_done_t done) = 0;

  // From an asynchronous handler of an engine's own event thread, whose record begins with the
  // eis_done_t: hands that record on to the module's thread, needing no memory, so that a frame is
  // called back there however short memory runs. Once it has returned true, the handler must not
  // touch its record; false, and it is still the handler's.
  virtual bool HandOnCompletion() = 0;

 protected:
  ~EisCompletions() = default;
};

// An engine serves one stream. It completes every frame exactly once, at the latest when it is
// destroyed; one that it cannot stabilise, as dropped.
class eis_engine_t {
 public:
  virtual ~eis_engine_t() = default;

  // How its library takes a frame. The module refuses a frame laid out otherwise, unread.
  virtual FrameLayout need() const = 0;

  // Once, before any frame.
  virtual void prepare_eng(const eis_prepare_t& stream) = 0;
  virtual void process_image(eis_request_t request) = 0;
};

// The gyro stabiliser and the video refiner. Null, after logging why, when it cannot be made.
std::unique_ptr<eis_engine_t> eis_engine_init_invensense(EisCompletions& completions);
std::unique_ptr<eis_engine_t> eis_engine_init_morpho(EisCompletions& completions);

struct VideoSize {
  bool operator==(const VideoSize&) const = default;

  // Of the video's luma when it is closed up in a frame's buffer.
  constexpr uint32_t scanlines() const { return (height + 31) / 32 * 32; }

  uint32_t width;
  uint32_t height;
};

inline constexpr VideoSize k720p = {1280, 720};
inline constexpr VideoSize k1080p = {1920, 1080};
inline constexpr VideoSize k4k = {3840, 2160};

}  // namespace vxcam
