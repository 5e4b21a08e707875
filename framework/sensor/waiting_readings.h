// The readings that wait for an instance's thread to call its subscribers back.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>

#include "vxcam/sensor_listener.h"
#include "vxcam/sensor_module.h"

namespace vxcam {

// The newest kSensorReadingsKept readings of each sensor, taken in the order that they came. Past
// that, the oldest of the sensor gives way to each new one, so that a slow callback hears the
// newest and memory stays fixed, and a busy sensor crowds out no other. They come on the hub's
// thread and are taken in one delivery at a time, an event of the instance's thread that takes
// them all: so one event at most waits in that thread's queue, however many readings come.
class WaitingReadings {
 public:
  struct Added {
    bool deliver;            // no delivery is on its way: the caller must ask for one
    bool first_to_give_way;  // the first reading to take an oldest's place since one was taken
  };
  // `reading` is of one of the four sensors.
  Added Add(const sensor_listener_interface_event_t& reading);

  // In the delivery: the one that came first of all that wait. None ends the delivery.
  std::optional<sensor_listener_interface_event_t> TakeOldest();

  // Where the delivery that Add asked for cannot come.
  void Undelivered();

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

  std::mutex mutex_;  // guards what follows
  std::array<Ring, kSensorTypeCount> rings_ = {};
  uint64_t next_order_ = 0;
  bool delivering_ = false;  // a delivery is on its way, or runs
  bool giving_way_ = false;  // since the last was taken, a reading gave way
};

}  // namespace vxcam
