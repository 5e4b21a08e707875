// The gyroscope's readings, kept until the frame that they belong to arrives.
#pragma once

#include <span>

#include "framework/core/allocation.h"
#include "framework/sensor/gyro_subscription.h"
#include "vxcam/camera_queue.h"

namespace vxcam {

struct gyro_sample_t {
  double x;  // rad/s, on the sensor's axes
  double y;
  double z;
  int64_t time_us;  // on the monotonic clock
};

struct GyroSamples {
  // What a frame gets when there is no reading at all.
  static GyroSamples OneZeroSample();

  std::span<const gyro_sample_t> view() const { return {samples.get(), count}; }

  MallocPtr<gyro_sample_t[]> samples;
  uint32_t count = 0;
};

class GyroQueue {
 public:
  // `clock_offset_us` is how far the sensor's clock is ahead of the frames'.
  explicit GyroQueue(int64_t clock_offset_us) : clock_offset_us_(clock_offset_us) {}

  // Logs a failure in the name of `caller`.
  [[nodiscard]] bool Start(const char* caller);

  // Takes the readings up to and including that time. From one thread only.
  GyroSamples TakeUntil(int64_t time_us);

  void gyro_callback(float x, float y, float z, int64_t timestamp_ns);

 private:
  struct Discard {
    void operator()(camera_queue_t* queue) const;
  };

  const int64_t clock_offset_us_;
  std::unique_ptr<camera_queue_t, Discard> queue_;
  GyroSubscription<GyroQueue> subscription_;
};

}  // namespace vxcam
