// The sensor module: each instance keeps its subscribers and is one client of the shared hub.
#include "vxcam/sensor_module.h"

#include <condition_variable>
#include <memory>

#include "framework/core/module.h"
#include "framework/sensor/sensor_hub.h"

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

class SensorModule final : public Module<SensorModule> {
  bool OnStart() override {
    add_listener();
    return true;
  }

  // Ended from a callback, the readings that are queued already reach nobody.
  void OnStop() override {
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
    hub_->AddClient(&thread());
    VX_LOGI("%s: listener=(%p, %p)", __func__, hub_, this);
  }

  void remove_listener() {
    if (hub_) std::exchange(hub_, nullptr)->RemoveClient(&thread());
  }

  // Without a record these two only switch the sensor.
  template <uint32_t kSensor>
  void enable(sensor_enable_t* request) {
    if (hub_) hub_->Enable(&thread(), kSensor, request ? request->rate_ms : 0);
    if (request && !subscribers_[kSensor].Add(request->cookie, *request)) {
      VX_LOGE("%s_enable: malloc fail", kSensorNames[kSensor]);
    }
  }

  template <uint32_t kSensor>
  void disable(sensor_disable_t* request) {
    if (hub_) hub_->Disable(&thread(), kSensor);
    if (request) subscribers_[kSensor].Take(request->cookie);
  }

  void send_listener_data(sensor_listener_interface_event_t* event) {
    if (!event || event->type >= kSensorTypeCount || giving_back()) return;
    const bool vector = event->type == kSensorAccelerometer || event->type == kSensorGyroscope;
    const float* values = event->values;
    subscribers_[event->type].ForEach([&](const sensor_enable_t& subscriber) {
      const sensor_callback_t callback = subscriber.callback;
      if (vector && callback.vector) {
        callback.vector(values[0], values[1], values[2], event->timestamp_ns, subscriber.cookie);
      } else if (!vector && callback.scalar) {
        callback.scalar(values[0], event->timestamp_ns, subscriber.cookie);
      }
    });
  }

  static constexpr const char* kSensorNames[] = {"accelerometer", "gyroscope", "light",
                                                 "proximity"};

  SensorHub* hub_ = nullptr;
  IdentityList<sensor_enable_t> subscribers_[kSensorTypeCount];  // by cookie

 public:
  using Param = sensor_param_t;
  static constexpr const char* kLogTag = kSensorLogTag;
  static constexpr char kThreadName[] = "vx_sensor";
  // From a host the first would leave the instance out of the hub's count, and the hub would never
  // end; the second would fan a made-up reading out to the subscribers.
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
    VX_LOGI("deinit_module: (%p, %p, %p, %p)", subscribers_[0].head(), subscribers_[1].head(),
            subscribers_[2].head(), subscribers_[3].head());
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
