#include "framework/sensor/subscriptions.h"

namespace vxcam {

bool Subscriptions::Add(uint32_t sensor, const sensor_enable_t& subscriber) {
  const std::lock_guard lock(mutex_);
  return lists_[sensor].Add(subscriber.cookie, {subscriber, next_serial_++});
}

void Subscriptions::Withdraw(uint32_t sensor, const void* cookie) {
  const std::lock_guard lock(mutex_);
  lists_[sensor].Take(cookie);
}

std::optional<sensor_enable_t> Subscriptions::After(uint32_t sensor, uint64_t& last) {
  const std::lock_guard lock(mutex_);
  std::optional<sensor_enable_t> next;
  lists_[sensor].ForEach([&](const Subscription& subscription) {
    if (next || subscription.serial <= last) return;
    next = subscription.subscriber;
    last = subscription.serial;
  });
  return next;
}

}  // namespace vxcam
