// The eis engine over the device's gyro stabiliser. It completes each frame before it returns.
#include "modules/eis/gyro_stabilizer.h"

#include <cstring>

#include "modules/eis/engine.h"
#include "modules/eis/log_tag.h"
#include "modules/eis/stabilizer_library.h"
#include "modules/eis/stabilizer_tuning.h"
#include "platform/clock.h"
#include "platform/device_path.h"
#include "platform/log.h"
#include "platform/properties.h"

namespace vxcam {
namespace {

constexpr const char* kLogTag = kGyroStabilizerLogTag;
constexpr int kCamera = 0;

eis_host_slot_t* SlotOf(const eis_frame_t& frame) {
  const auto* buffer = static_cast<const eis_host_buffer_t*>(frame.handle);
  return buffer && buffer->slot && buffer->slot->frame ? buffer->slot : nullptr;
}

bool HasRoomFor(const camera_image_t& frame, VideoSize video) {
  const auto& [luma, chroma] = frame.planes;
  return luma.stride >= video.width && luma.scanlines >= video.scanlines() &&
         chroma.stride >= video.width && chroma.scanlines >= ChromaRows(video.scanlines());
}

// Closes up the video at the top left of both planes. Every row moves toward the front.
void CloseUp(uint8_t* pixels, const camera_image_t& frame, VideoSize video) {
  const uint8_t* plane_start = pixels;
  uint8_t* to = pixels;
  for (int i : {0, 1}) {
    const camera_plane_t& plane = frame.planes[i];
    const uint32_t rows = i == 0 ? video.scanlines() : ChromaRows(video.scanlines());
    for (size_t row = 0; row < rows; ++row, to += video.width) {
      std::memmove(to, plane_start + row * plane.stride, video.width);
    }
    plane_start += ScanlineBytes(plane);
  }
}

class GyroStabilizer final : public eis_engine_t {
 public:
  explicit GyroStabilizer(EisCompletions& completions) : completions_(completions) {}
  ~GyroStabilizer() override { VStabDeinitialize(kCamera); }

  // The library is told no offsets or chroma stride: it reads the frame from the host record's
  // pixels, the luma's first row, at the luma's stride, and so do we when we close up its result.
  FrameLayout need() const override { return FrameLayout::kOneBlock; }

  void prepare_eng(const eis_prepare_t& stream) override {
    tuning_ = ChooseStabilizerTuning(GetProperty("ro.product.device", "Veltrix").text, stream);
    if (tuning_) VStabInitialize(kCamera, DevicePath(tuning_->file).c_str());
  }

  void process_image(eis_request_t request) override {
    completions_.eng_eis_callback(Stabilize(request.frame));
  }

 private:
  eis_done_t Stabilize(const eis_frame_t& frame) const {
    if (!tuning_) return eis_done_t::Dropped(frame);
    const std::optional<VideoSize>& closed_up = tuning_->closed_up;
    eis_host_slot_t* slot = SlotOf(frame);
    if (!slot || (closed_up && !HasRoomFor(frame.image, *closed_up))) {
      VX_LOGE("process_image: the frame is not one of this stream");
      return eis_done_t::Dropped(frame);
    }

    eis_host_frame_t* input = slot->frame;
    eis_host_frame_t* output = nullptr;
    uint32_t time[2] = {};
    VStabProcessFrame(kCamera, input->frame_word, frame.image.buffer, input, input->seconds,
                      input->nanoseconds, frame.value_a, frame.value_b, &output, time);
    if (output) {
      output->seconds = time[0];
      output->nanoseconds = time[1];
      if (closed_up && output->pixels) CloseUp(output->pixels, frame.image, *closed_up);
      slot->frame = output;
    } else {
      VX_LOGI("%s:%d VSTAB [KPI Perf] : END, drop this frame", "process_image", __LINE__);
    }
    const eis_host_frame_t& result = *slot->frame;
    return {frame.handle, uint64_t(result.seconds * kNanosPerSecond + result.nanoseconds), !output};
  }

  EisCompletions& completions_;
  std::optional<StabilizerTuning> tuning_;  // set when the library is initialised
};

}  // namespace

std::unique_ptr<eis_engine_t> eis_engine_init_invensense(EisCompletions& completions) {
  auto engine = TryNew<GyroStabilizer>(completions);
  if (!engine) VX_LOGE("%s:%d obj malloc failed", __func__, __LINE__);
  return engine;
}

void sensorManagerCallback(uintptr_t a, uintptr_t b, uintptr_t c) {
  VStabProcessGyro(kCamera, c, a, b);
}

int64_t getuTime() { return SystemTime(Clock::kMonotonic) / kNanosPerMicro; }

}  // namespace vxcam
