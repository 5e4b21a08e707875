// An instance's subscribers to its sensors.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

#include "framework/core/list.h"
#include "vxcam/sensor_listener.h"
#include "vxcam/sensor_module.h"

namespace vxcam {

// Changed on the thread that sends the subscription or its withdrawal, so that a withdrawal holds
// from the moment that it is sent, and called back on the instance's own, with no lock held, so
// that a callback may itself subscribe or withdraw.
class Subscriptions {
 public:
  // False without memory for it.
  [[nodiscard]] bool Add(uint32_t sensor, const sensor_enable_t& subscriber);

  // The oldest of the cookie's subscriptions to the sensor, if it has one.
  void Withdraw(uint32_t sensor, const void* cookie);

  // Calls `call(const sensor_enable_t&)` for each subscription to the sensor, in the order made,
  // that stands when its turn comes.
  template <typename Call>
  void ForEach(uint32_t sensor, Call call) {
    uint64_t last = 0;
    while (const std::optional<sensor_enable_t> next = After(sensor, last)) call(*next);
  }

  // For the log.
  const camera_list_t* head(uint32_t sensor) const { return lists_[sensor].head(); }

 private:
  struct Subscription {
    sensor_enable_t subscriber;
    uint64_t serial;  // grows with each made
  };

  // The first subscription made after the one of serial `last`, whose serial it leaves there.
  std::optional<sensor_enable_t> After(uint32_t sensor, uint64_t& last);

  std::mutex mutex_;
  IdentityList<Subscription> lists_[kSensorTypeCount];  // by cookie, under the mutex
  uint64_t next_serial_ = 1;
};

}  // namespace vxcam
