// One event queue of the sensor service, in our own sensor numbering.
#pragma once

#include "platform/sensor_service.h"
#include "vxcam/sensor_listener.h"

namespace android {

// Without a sensor service it behaves as a device with no sensors.
class SensorListener {
 public:
  VXCAM_EXPORT SensorListener();
  VXCAM_EXPORT ~SensorListener();

  // False when the service is there but its queue could not be made.
  bool whole() const { return !manager_ || queue_; }

  VXCAM_EXPORT int getFd();
  VXCAM_EXPORT int getData(sensor_listener_interface_event_t* events, uint32_t count);
  VXCAM_EXPORT bool isSensorAvailable(sensor_listener_interface_type_t type);
  VXCAM_EXPORT bool enable(sensor_listener_interface_type_t type, int rate_ms);
  VXCAM_EXPORT void disable(sensor_listener_interface_type_t type);

 private:
  const Sensor* FindSensor(sensor_listener_interface_type_t type);

  SensorManager* manager_;
  sp<SensorEventQueue> queue_;
};

}  // namespace android
