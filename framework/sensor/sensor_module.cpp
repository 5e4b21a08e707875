// The sensor module: each instance keeps its subscribers and is one client of the shared hub.
#include "vxcam/sensor_module.h"

#include <array>
#include <optional>

#include "framework/core/module.h"
#include "framework/sensor/sensor_hub.h"
#include "framework/sensor/subscriptions.h"
#include "framework/sensor/waiting_readings.h"

namespace vxcam {
namespace {

class SensorModule final : public Module<SensorModule>, SensorClient {
  // An instance that gets no hub still takes subscriptions, to no effect.
  bool OnStart() override {
    if (SensorHub::Get().AddClient(*this)) {
      VX_LOGI("add_listener: listener=(%p, %p)", &SensorHub::Get(), this);
    }
    return true;
  }

  // From the start of an end on, from any thread, no callback starts, and the readings that wait
  // reach nobody, so that the end waits for no more than the callback that runs.
  void OnStop() override {
    SensorHub::Get().RemoveClient(*this);
    if (const int dropped = readings_.Clear()) {
      VX_LOGI("deinit_module: %d readings wait; they reach nobody", dropped);
    }
  }

  // A subscription, or its withdrawal, is made on the sender's thread, so that a withdrawal holds
  // from then on and the hub hears of it at once, whatever waits on the instance's thread. One
  // that cannot be recorded is refused, and the hub hears nothing of it.
  bool Take(uint32_t event, void* param) override {
    const uint32_t sensor = event / 2;
    if (sensor >= kSensorTypeCount) return Module::Take(event, param);
    const auto* request = static_cast<const sensor_param_t*>(param);
    if (event % 2 == 1) {
      if (request) subscriptions_.Withdraw(sensor, request->disable.cookie);
      SensorHub::Get().Disable(*this, sensor);
      return true;
    }
    if (request && !subscriptions_.Add(sensor, request->enable)) {
      VX_LOGE("%s_enable: malloc fail", kSensorNames[sensor]);
      return false;
    }
    SensorHub::Get().Enable(*this, sensor, request ? request->enable.rate_ms : 0);
    return true;
  }

  void Hear(const sensor_listener_interface_event_t& reading) override {
    if (ending()) return;
    const WaitingReadings::Added added = readings_.Add(reading);
    if (added.first_to_give_way) {
      VX_LOGW("%s: %d readings of a sensor wait for their callbacks; the oldest give way",
              "send_listener_data", int(kSensorReadingsKept));
    }
    if (added.deliver && !thread().Send(kSensorListenerData)) readings_.Undelivered();
  }

  void send_listener_data() {
    while (const std::optional<sensor_listener_interface_event_t> reading = NextReading()) {
      Deliver(*reading);
    }
  }

  std::optional<sensor_listener_interface_event_t> NextReading() {
    if (ending()) return std::nullopt;
    return readings_.TakeOldest();
  }

  void Deliver(const sensor_listener_interface_event_t& reading) {
    const bool vector = reading.type == kSensorAccelerometer || reading.type == kSensorGyroscope;
    const float* values = reading.values;
    subscriptions_.ForEach(reading.type, [&](const sensor_enable_t& subscriber) {
      if (ending()) return;
      const sensor_callback_t callback = subscriber.callback;
      if (vector && callback.vector) {
        callback.vector(values[0], values[1], values[2], reading.timestamp_ns, subscriber.cookie);
      } else if (!vector && callback.scalar) {
        callback.scalar(values[0], reading.timestamp_ns, subscriber.cookie);
      }
    });
  }

  static constexpr const char* kSensorNames[] = {"accelerometer", "gyroscope", "light",
                                                 "proximity"};

  Subscriptions subscriptions_;
  WaitingReadings readings_;

 public:
  using Param = sensor_param_t;
  static constexpr const char* kLogTag = kSensorLogTag;
  static constexpr char kThreadName[] = "vx_sensor";
  // From a host it would call the subscribers back out of turn.
  static constexpr std::array<uint32_t, 1> kOwnEvents = {kSensorListenerData};
  static constexpr EventRow kEvents[] = {
      Async<&SensorModule::send_listener_data>(kSensorListenerData),
  };

  ~SensorModule() override {
    VX_LOGI("deinit_module: (%p, %p, %p, %p)", subscriptions_.head(0), subscriptions_.head(1),
            subscriptions_.head(2), subscriptions_.head(3));
  }
};

}  // namespace
}  // namespace vxcam

using namespace vxcam;

camera_module_t* init_vx_sensor_module() { return SensorModule::init_module(); }

camera_module_t* init_deinit_module_with_lock(camera_module_t* module) {
  if (!module) return init_vx_sensor_module();
  SensorModule::deinit_module(module);
  return nullptr;
}
