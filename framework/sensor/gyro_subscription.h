// A sensor instance of one's own, subscribed to the gyroscope.
#pragma once

#include "framework/core/module_handle.h"
#include "platform/properties.h"
#include "vxcam/sensor_module.h"

namespace vxcam {

// `Listener::gyro_callback(x, y, z, timestamp_ns)` is called on the sensor instance's thread until
// this object is gone. So declare it after whatever the callback uses.
template <typename Listener>
class GyroSubscription {
 public:
  GyroSubscription() = default;
  ~GyroSubscription() {
    if (sensor_) sensor_.Send(kSensorGyroscopeDisable, {.disable = {listener_}});
  }

  // The property holds the milliseconds between readings. False where the instance cannot be
  // made, or refuses the subscription.
  [[nodiscard]] bool Start(Listener* listener, const char* rate_property) {
    sensor_ = ModuleHandle<sensor_param_t>(&init_vx_sensor_module);
    if (!sensor_) return false;
    listener_ = listener;
    const uint32_t rate_ms = get_prop(rate_property, "5");
    if (sensor_.Send(kSensorGyroscopeEnable,
                     {.enable = {{.vector = Deliver}, listener, rate_ms}})) {
      return true;
    }
    sensor_.reset();
    return false;
  }

 private:
  static void Deliver(float x, float y, float z, int64_t timestamp_ns, void* listener) {
    static_cast<Listener*>(listener)->gyro_callback(x, y, z, timestamp_ns);
  }

  ModuleHandle<sensor_param_t> sensor_;
  Listener* listener_ = nullptr;
};

}  // namespace vxcam
