#include "framework/sensor/waiting_readings.h"

#include <utility>

namespace vxcam {

WaitingReadings::Added WaitingReadings::Add(const sensor_listener_interface_event_t& reading) {
  const std::lock_guard lock(mutex_);
  Ring& ring = rings_[reading.type];
  const bool full = ring.count == kSensorReadingsKept;
  if (full) {
    ring.first = (ring.first + 1) % kSensorReadingsKept;
    --ring.count;
  }
  ring.slots[(ring.first + ring.count++) % kSensorReadingsKept] = {reading, next_order_++};
  return {.deliver = !std::exchange(delivering_, true),
          .first_to_give_way = full && !std::exchange(giving_way_, true)};
}

std::optional<sensor_listener_interface_event_t> WaitingReadings::TakeOldest() {
  const std::lock_guard lock(mutex_);
  Ring* oldest = nullptr;
  for (Ring& ring : rings_) {
    if (ring.count &&
        (!oldest || ring.slots[ring.first].order < oldest->slots[oldest->first].order)) {
      oldest = &ring;
    }
  }
  if (!oldest) {
    delivering_ = giving_way_ = false;
    return std::nullopt;
  }
  const sensor_listener_interface_event_t reading = oldest->slots[oldest->first].reading;
  oldest->first = (oldest->first + 1) % kSensorReadingsKept;
  --oldest->count;
  return reading;
}

void WaitingReadings::Undelivered() {
  const std::lock_guard lock(mutex_);
  delivering_ = false;
}

int WaitingReadings::Clear() {
  const std::lock_guard lock(mutex_);
  int dropped = 0;
  for (Ring& ring : rings_) dropped += int(std::exchange(ring.count, 0));
  return dropped;
}

}  // namespace vxcam
