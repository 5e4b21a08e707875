// The readings that wait for an instance's thread to call its subscribers back.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "vxcam/sensor_listener.h"
#include "vxcam/sensor_module.h"

namespace vxcam {

// The newest kSensorReadingsKept readings of each sensor, taken in the order that they came. Past
// that, the oldest of the sensor gives way to each new one, so that a slow callback hears the
// newest and memory stays fixed, and a busy sensor crowds out no other. It has no lock.
class WaitingReadings {
 public:
  // False where the reading took the place of its sensor's oldest. `reading` is of one of the four.
  bool Add(const sensor_listener_interface_event_t& reading);

  // The one that came first of all that wait, if any.
  std::optional<sensor_listener_interface_event_t> TakeOldest();

  // How many it drops.
  int Clear();

 private:
  struct Waiting {
    sensor_listener_interface_event_t reading;
    uint64_t order;  // of coming
  };
  struct Ring {
    std::array<Waiting, kSensorReadingsKept> slots;
    uint32_t first = 0;
    uint32_t count = 0;
  };

  std::array<Ring, kSensorTypeCount> rings_ = {};
  uint64_t next_order_ = 0;
};

}  // namespace vxcam
