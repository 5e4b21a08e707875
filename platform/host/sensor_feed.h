// The hardware side of the simulated sensors, for tests to play.
#pragma once

#include <cstdint>

#include "platform/sensor_service.h"

namespace vxcam::host {

struct SensorState {
  bool enabled = false;
  int64_t period_ns = 0;
  int enable_calls = 0;
};

// `type` is one of android::kSensor....
SensorState StateOfSensor(int type);

// Waits until the sensor is off, or is on and has its rate. False after ten seconds.
[[nodiscard]] bool AwaitSensor(int type, bool enabled);

// Puts an event into every event queue that has switched its sensor on (any sensor, for a type
// that is not one of the four).
void FeedSensorEvent(int type, int64_t timestamp_ns, float x, float y = 0, float z = 0);

}  // namespace vxcam::host
