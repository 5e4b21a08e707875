// "sensor": delivers the device's sensor events to callbacks, on the instance's thread, and only
// there, in the order that the readings came.
#pragma once

#include "vxcam/camera_module.h"

VXCAM_BEGIN_C

// All asynchronous. A sensor is on while anyone is subscribed, at the rate of the first to be.
// Each enable is a subscription of its own, also under a cookie that is subscribed already: its
// callback then runs once for each. A disable withdraws one of them, the oldest, from the moment
// that send_event takes it: no callback of it starts after that, whatever waits, though one that
// runs on the instance's thread meanwhile may end. send_event returns 0 when the instance has taken
// the event, and -1 when it has not: an enable whose subscription cannot be recorded for want of
// memory is refused, and an event that send_event refuses (camera_module.h) subscribes or withdraws
// nothing. Neither kind of event waits for anything, on any thread.
//
// Behind a slow callback, the readings that wait are bounded: the newest kSensorReadingsKept of
// each sensor, and each new one past that takes the place of its sensor's oldest, which no one
// hears. Ending an instance, from any thread or from one of its callbacks, withdraws its
// subscriptions and drops the readings that wait: from the start of the end on no callback starts,
// and deinit_module waits for no more than the callback that runs, if one does, whatever the
// host sends meanwhile.
enum { kSensorReadingsKept = 32 };
enum {
  kSensorAccelerometerEnable = 0,   // enable, with a vector callback
  kSensorAccelerometerDisable = 1,  // disable
  kSensorGyroscopeEnable = 2,       // enable, with a vector callback
  kSensorGyroscopeDisable = 3,      // disable
  kSensorLightEnable = 4,           // enable, with a scalar callback
  kSensorLightDisable = 5,          // disable
  kSensorProximityEnable = 6,       // enable, with a scalar callback
  kSensorProximityDisable = 7,      // disable
};

// The library sends this to an instance's own thread; send_event refuses it from a host.
enum {
  kSensorListenerData = 104,  // A, null: calls the subscribers back for the readings that wait
};

typedef union sensor_callback_t {
  void (*vector)(float x, float y, float z, int64_t timestamp_ns, void* cookie);
  void (*scalar)(float value, int64_t timestamp_ns, void* cookie);
} sensor_callback_t;

typedef struct sensor_enable_t {
  sensor_callback_t callback;
  void* cookie;      // also names the subscription
  uint32_t rate_ms;  // time between events; 0 is 100
} sensor_enable_t;

typedef struct sensor_disable_t {
  void* cookie;
} sensor_disable_t;

typedef union sensor_param_t {
  sensor_enable_t enable;
  sensor_disable_t disable;
} sensor_param_t;
VXCAM_ASSERT_ABI32(sizeof(sensor_param_t) == 12);

VXCAM_EXPORT camera_module_t* init_vx_sensor_module(void);

// Makes an instance when given null; otherwise ends that instance, as its deinit_module does, and
// returns null. The lock of its name is the hub's: an instance joins the one hub that all share as
// it is made, and leaves it as it is dismantled, each under that lock, so that no making or end
// sees the hub half made or half released. No lock is held across the whole making or end, which
// may be called from a sensor's own callback and would then wait for that callback.
VXCAM_EXPORT camera_module_t* init_deinit_module_with_lock(camera_module_t* module);

VXCAM_END_C
