#include "modules/eis/gyro_queue.h"

#include "modules/eis/log_tag.h"
#include "platform/clock.h"
#include "platform/log.h"

namespace vxcam {
namespace {

constexpr const char* kLogTag = kEisLogTag;

std::unique_ptr<gyro_sample_t> TakeOldest(camera_queue_t* queue) {
  return std::unique_ptr<gyro_sample_t>(static_cast<gyro_sample_t*>(camera_queue_deq(queue)));
}

}  // namespace

GyroSamples GyroSamples::OneZeroSample() {
  GyroSamples zero = {TryCalloc<gyro_sample_t>(1)};
  zero.count = zero.samples ? 1 : 0;
  return zero;
}

bool GyroQueue::Start(const char* caller) {
  queue_.reset(camera_queue_init());
  if (!queue_) {
    VX_LOGE("%s: gyro_data_queue init failed", caller);
    return false;
  }
  if (subscription_.Start(this, "camera.eis.gyroRate")) return true;
  VX_LOGE("%s: sensor init failed", caller);
  return false;
}

GyroSamples GyroQueue::TakeUntil(int64_t time_us) {
  const uint32_t waiting = camera_queue_get_size(queue_.get());
  if (waiting == 0) return GyroSamples::OneZeroSample();
  // Without memory, the readings wait for the next frame.
  GyroSamples taken = {TryCalloc<gyro_sample_t>(waiting)};
  while (taken.samples && taken.count < waiting) {
    if (static_cast<gyro_sample_t*>(camera_queue_peek(queue_.get()))->time_us > time_us) break;
    taken.samples[taken.count++] = *TakeOldest(queue_.get());
  }
  return taken;
}

void GyroQueue::gyro_callback(float x, float y, float z, int64_t timestamp_ns) {
  const int64_t time_us = timestamp_ns / kNanosPerMicro - clock_offset_us_;
  auto sample = TryNew<gyro_sample_t>(gyro_sample_t{x, y, z, time_us});
  if (sample && camera_queue_enq(queue_.get(), sample.get()) == 0) sample.release();
}

void GyroQueue::Discard::operator()(camera_queue_t* queue) const {
  while (TakeOldest(queue)) continue;
  camera_queue_deinit(queue);
}

}  // namespace vxcam
