#include "framework/sensor/waiting_readings.h"

#include <utility>

namespace vxcam {

bool WaitingReadings::Add(const sensor_listener_interface_event_t& reading) {
  Ring& ring = rings_[reading.type];
  const bool full = ring.count == kSensorReadingsKept;
  if (full) {
    ring.first = (ring.first + 1) % kSensorReadingsKept;
    --ring.count;
  }
  ring.slots[(ring.first + ring.count++) % kSensorReadingsKept] = {reading, next_order_++};
  return !full;
}

std::optional<sensor_listener_interface_event_t> WaitingReadings::TakeOldest() {
  Ring* oldest = nullptr;
  for (Ring& ring : rings_) {
    if (ring.count &&
        (!oldest || ring.slots[ring.first].order < oldest->slots[oldest->first].order)) {
      oldest = &ring;
    }
  }
  if (!oldest) return std::nullopt;
  const sensor_listener_interface_event_t reading = oldest->slots[oldest->first].reading;
  oldest->first = (oldest->first + 1) % kSensorReadingsKept;
  --oldest->count;
  return reading;
}

int WaitingReadings::Clear() {
  int dropped = 0;
  for (Ring& ring : rings_) dropped += int(std::exchange(ring.count, 0));
  return dropped;
}

}  // namespace vxcam
