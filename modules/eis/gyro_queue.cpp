#include "modules/eis/gyro_queue.h"

#include <utility>

#include "modules/eis/log_tag.h"
#include "platform/clock.h"
#include "platform/log.h"

namespace vxcam {
namespace {

constexpr const char* kLogTag = kEisLogTag;

}  // namespace

GyroSamples GyroSamples::OneZeroSample() {
  GyroSamples zero = {TryCalloc<gyro_sample_t>(1)};
  zero.count = zero.samples ? 1 : 0;
  return zero;
}

bool GyroQueue::Start(const char* caller) {
  ring_ = TryCalloc<gyro_sample_t>(kCapacity);
  if (!ring_) {
    VX_LOGE("%s: gyro_data_queue init failed", caller);
    return false;
  }
  if (subscription_.Start(this, "camera.eis.gyroRate")) return true;
  VX_LOGE("%s: sensor init failed", caller);
  return false;
}

GyroSamples GyroQueue::TakeUntil(int64_t time_us) {
  uint32_t waiting = 0;
  {
    const std::lock_guard lock(mutex_);
    waiting = count_;
  }
  if (waiting == 0) return GyroSamples::OneZeroSample();
  // Without memory, the readings wait for the next frame. Meanwhile more may come, and the oldest
  // give way, but never fewer wait.
  GyroSamples taken = {TryCalloc<gyro_sample_t>(waiting)};
  if (!taken.samples) return taken;
  // A reading stamped after the frame waits for a later one, but holds back none behind it: the
  // ring is closed up over those taken, in their order.
  const std::lock_guard lock(mutex_);
  uint32_t kept = 0;
  for (uint32_t i = 0; i < count_; ++i) {
    const gyro_sample_t& reading = ring_[(first_ + i) % kCapacity];
    if (taken.count < waiting && reading.time_us <= time_us) {
      taken.samples[taken.count++] = reading;
    } else {
      ring_[(first_ + kept++) % kCapacity] = reading;
    }
  }
  count_ = kept;
  if (taken.count) giving_way_ = false;
  return taken;
}

void GyroQueue::gyro_callback(float x, float y, float z, int64_t timestamp_ns) {
  const int64_t time_us = timestamp_ns / kNanosPerMicro - clock_offset_us_;
  const std::lock_guard lock(mutex_);
  if (count_ == kCapacity) {
    if (!std::exchange(giving_way_, true)) {
      VX_LOGW("%s: %u readings wait for a later frame; the oldest give way", __func__, kCapacity);
    }
    first_ = (first_ + 1) % kCapacity;
    --count_;
  }
  ring_[(first_ + count_++) % kCapacity] = {x, y, z, time_us};
}

}  // namespace vxcam
