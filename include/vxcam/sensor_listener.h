// A connection to the device's sensor service. Use each from one thread at a time.
#pragma once

#include <stdbool.h>

#include "vxcam/export.h"

VXCAM_BEGIN_C

typedef uint32_t sensor_listener_interface_type_t;
enum {
  kSensorAccelerometer = 0,
  kSensorGyroscope = 1,
  kSensorLight = 2,
  kSensorProximity = 3,
  kSensorTypeCount = 4,  // also the type of an event from any other sensor
};

typedef struct sensor_listener_interface_event_t {
  sensor_listener_interface_type_t type;
  int64_t timestamp_ns;  // since boot
  float values[4];       // x, y and z, or the one measured value
} sensor_listener_interface_event_t;
VXCAM_ASSERT_ABI32(sizeof(sensor_listener_interface_event_t) == 32);

typedef struct sensor_listener_t sensor_listener_t;

// Null for lack of memory, also for the service's queue, so that a later call may get a listener
// that hears: without a sensor service there is a listener with no sensors.
// Every function takes a null listener.
VXCAM_EXPORT sensor_listener_t* sensor_listener_create(void);
VXCAM_EXPORT void sensor_listener_destroy(sensor_listener_t* listener);

// A descriptor that is readable while events wait, or -1.
VXCAM_EXPORT int sensor_listener_getFd(sensor_listener_t* listener);

// Returns how many events it has read: at most `count`, and maybe fewer than are waiting.
VXCAM_EXPORT int sensor_listener_getData(sensor_listener_t* listener,
                                         sensor_listener_interface_event_t* events, uint32_t count);

// `rate_ms` is the time between events; below 1 it is 100. A sensor that is not fitted is ignored.
VXCAM_EXPORT void sensor_listener_enable(sensor_listener_t* listener,
                                         sensor_listener_interface_type_t type, int rate_ms);
VXCAM_EXPORT void sensor_listener_disable(sensor_listener_t* listener,
                                          sensor_listener_interface_type_t type);

VXCAM_END_C
