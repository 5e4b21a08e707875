// The gyroscope's readings, kept until the frame that they belong to arrives.
#pragma once

#include <mutex>
#include <span>

#include "framework/core/allocation.h"
#include "framework/sensor/gyro_subscription.h"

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

// The readings come on the sensor's thread and wait, in the order that they came, each for the
// first frame of its time or later. Where the frames' times lag the sensor's clock, or no frame
// comes, few or none are ever taken: the queue keeps the newest kCapacity, and the oldest gives way
// to each reading past that, so that its memory stays fixed.
class GyroQueue {
 public:
  // Five seconds of readings at the default rate of 200 a second, in 32,000 bytes.
  static constexpr uint32_t kCapacity = 1000;

  // `clock_offset_us` is how far the sensor's clock is ahead of the frames'.
  explicit GyroQueue(int64_t clock_offset_us) : clock_offset_us_(clock_offset_us) {}

  // Logs a failure in the name of `caller`.
  [[nodiscard]] bool Start(const char* caller);

  // Takes the readings up to and including that time, wherever they lie among later ones. From one
  // thread only.
  GyroSamples TakeUntil(int64_t time_us);

  void gyro_callback(float x, float y, float z, int64_t timestamp_ns);

 private:
  std::mutex mutex_;                 // the readings come on the sensor's thread
  MallocPtr<gyro_sample_t[]> ring_;  // kCapacity of them, from Start on
  uint32_t first_ = 0;               // the oldest's place in the ring
  uint32_t count_ = 0;
  bool giving_way_ = false;  // since the oldest last gave way to a new reading, none was taken

  const int64_t clock_offset_us_;
  GyroSubscription<GyroQueue> subscription_;
};

}  // namespace vxcam
