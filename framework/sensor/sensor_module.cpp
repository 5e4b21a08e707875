// The sensor module: each instance keeps its subscribers and is one client of the shared hub.
#include "vxcam/sensor_module.h"

#include <condition_variable>
#include <memory>
#include <optional>

#include "framework/core/module.h"
#include "framework/sensor/sensor_hub.h"
#include "framework/sensor/subscriptions.h"
#include "framework/sensor/waiting_readings.h"

namespace vxcam {
namespace {

// The one hub, shared by the instances that use it. Only one may exist at a time, so a new
// instance waits, outside the mutex, for a hub on its way out to be gone: its thread waits for
// nothing of an instance's.
std::mutex g_hub_mutex;  // guards what follows
std::condition_variable g_hub_gone;
SensorHub* g_hub = nullptr;
int g_hub_users = 0;
bool g_hub_ending = false;

class SensorModule final : public Module<SensorModule>, SensorClient {
  bool OnStart() override {
    add_listener();
    return true;
  }

  // From the start of an end on, from any thread, no callback starts, and the readings that wait
  // reach nobody, so that the end waits for no more than the callback that runs.
  void OnStop() override {
    DropReadings();
    if (!hub_) return;
    thread().Send(kSensorRemoveListener);  // behind the subscriptions that are still queued
    std::unique_lock lock(g_hub_mutex);
    if (--g_hub_users > 0) return;
    std::unique_ptr<SensorHub> last(std::exchange(g_hub, nullptr));
    g_hub_ending = true;
    lock.unlock();
    last.reset();
    lock.lock();
    g_hub_ending = false;
    g_hub_gone.notify_all();
  }

  // An instance that gets no hub still takes subscriptions, to no effect.
  void add_listener() {
    std::unique_lock lock(g_hub_mutex);
    g_hub_gone.wait(lock, [] { return !g_hub_ending; });
    if (g_hub) VX_LOGI("init_module: get listener");
    if (!g_hub) {
      auto hub = TryNew<SensorHub>();
      if (!hub) return VX_LOGE("%s: malloc failed", __func__);
      if (!hub->Start()) return;
      g_hub = hub.release();
    }
    ++g_hub_users;
    hub_ = g_hub;
    hub_->AddClient(this);
    VX_LOGI("%s: listener=(%p, %p)", __func__, hub_, this);
  }

  void remove_listener() {
    if (hub_) std::exchange(hub_, nullptr)->RemoveClient(this);
  }

  // A subscription, or its withdrawal, is made on the sender's thread once the event is taken, so
  // that a withdrawal holds from then on; the instance's thread tells the hub, in the order sent.
  bool Take(uint32_t event, void* param) override {
    if (!Module::Take(event, param)) return false;
    const uint32_t sensor = event / 2;
    if (!param || sensor >= kSensorTypeCount) return true;
    const sensor_param_t& request = *static_cast<const sensor_param_t*>(param);
    if (event % 2 == 1) {
      subscriptions_.Withdraw(sensor, request.disable.cookie);
    } else if (!subscriptions_.Add(sensor, request.enable)) {
      VX_LOGE("%s_enable: malloc fail", kSensorNames[sensor]);
    }
    return true;
  }

  // Without a record these two only switch the sensor.
  template <uint32_t kSensor>
  void enable(sensor_enable_t* request) {
    if (hub_) hub_->Enable(this, kSensor, request ? request->rate_ms : 0);
  }

  template <uint32_t kSensor>
  void disable(sensor_disable_t*) {
    if (hub_) hub_->Disable(this, kSensor);
  }

  // On the hub's thread. One event at a time calls the subscribers back for whatever waits.
  void Hear(const sensor_listener_interface_event_t& reading) override {
    const std::lock_guard lock(readings_mutex_);
    if (ending()) return;
    if (!readings_.Add(reading) && !std::exchange(giving_way_, true)) {
      VX_LOGW("%s: %d readings of a sensor wait for their callbacks; the oldest give way",
              "send_listener_data", int(kSensorReadingsKept));
    }
    if (!delivering_) delivering_ = thread().Send(kSensorListenerData);
  }

  void send_listener_data() {
    while (const std::optional<sensor_listener_interface_event_t> reading = NextReading()) {
      Deliver(*reading);
    }
  }

  std::optional<sensor_listener_interface_event_t> NextReading() {
    const std::lock_guard lock(readings_mutex_);
    std::optional<sensor_listener_interface_event_t> next;
    if (!ending()) next = readings_.TakeOldest();
    if (!next) delivering_ = giving_way_ = false;
    return next;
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

  void DropReadings() {
    const std::lock_guard lock(readings_mutex_);
    if (const int dropped = readings_.Clear()) {
      VX_LOGI("deinit_module: %d readings wait; they reach nobody", dropped);
    }
  }

  static constexpr const char* kSensorNames[] = {"accelerometer", "gyroscope", "light",
                                                 "proximity"};

  SensorHub* hub_ = nullptr;
  Subscriptions subscriptions_;
  std::mutex readings_mutex_;  // they come on the hub's thread
  WaitingReadings readings_;
  bool delivering_ = false;  // an event to call the subscribers back is queued, or runs
  bool giving_way_ = false;  // since the last was delivered, a reading gave way

 public:
  using Param = sensor_param_t;
  static constexpr const char* kLogTag = kSensorLogTag;
  static constexpr char kThreadName[] = "vx_sensor";
  // From a host the first would leave the instance out of the hub's count, and the hub would never
  // end; the second would call the subscribers back out of turn.
  static constexpr std::array<uint32_t, 2> kOwnEvents = {kSensorRemoveListener,
                                                         kSensorListenerData};
  static constexpr EventRow kEvents[] = {
      Async<&SensorModule::enable<kSensorAccelerometer>>(kSensorAccelerometerEnable),
      Async<&SensorModule::disable<kSensorAccelerometer>>(kSensorAccelerometerDisable),
      Async<&SensorModule::enable<kSensorGyroscope>>(kSensorGyroscopeEnable),
      Async<&SensorModule::disable<kSensorGyroscope>>(kSensorGyroscopeDisable),
      Async<&SensorModule::enable<kSensorLight>>(kSensorLightEnable),
      Async<&SensorModule::disable<kSensorLight>>(kSensorLightDisable),
      Async<&SensorModule::enable<kSensorProximity>>(kSensorProximityEnable),
      Async<&SensorModule::disable<kSensorProximity>>(kSensorProximityDisable),
      Sync<&SensorModule::remove_listener>(kSensorRemoveListener),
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
