// A sensor service with four sensors, whose event queues are pipes.
#include "platform/sensor_service.h"

#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/descriptor.h"
#include "platform/host/sensor_feed.h"
#include "platform/properties.h"

namespace android {
namespace {

using vxcam::host::SensorState;

struct HostSensor : Sensor {
  int type;
  mutable SensorState state;
};

struct HostQueue : SensorEventQueue {
  vxcam::Descriptor reader;
  vxcam::Descriptor writer;
  mutable std::atomic<int> references = 0;
};

constexpr int kSensorCount = 4;
const HostSensor kSensors[kSensorCount] = {
    {{}, kSensorAccelerometer}, {{}, kSensorGyroscope}, {{}, kSensorLight}, {{}, kSensorProximity}};

std::mutex g_mutex;  // guards the sensors' states and what follows
std::condition_variable g_state_changed;
const HostQueue* g_newest_queue = nullptr;

vxcam::PropertyValue FittedSensors() { return vxcam::GetProperty("device.sensors", "1458"); }

const HostSensor* FindSensor(int type) {
  for (const HostSensor& sensor : kSensors) {
    if (sensor.type == type) return &sensor;
  }
  return nullptr;
}

template <typename Change>
int32_t ChangeState(const Sensor* sensor, Change change) {
  const std::lock_guard lock(g_mutex);
  change(static_cast<const HostSensor*>(sensor)->state);
  g_state_changed.notify_all();
  return 0;
}

}  // namespace

String8::String8() : text_("") {}
String8::~String8() = default;
String16::String16() : text_(u"") {}
String16::~String16() = default;

// Event queues are the only counted objects here.
void RefBase::incStrong(const void*) const { ++static_cast<const HostQueue*>(this)->references; }

void RefBase::decStrong(const void*) const {
  const auto* queue = static_cast<const HostQueue*>(this);
  if (--queue->references > 0) return;
  const std::lock_guard lock(g_mutex);
  if (g_newest_queue == queue) g_newest_queue = nullptr;
  delete queue;
}

int32_t Sensor::getType() const { return static_cast<const HostSensor*>(this)->type; }

int SensorEventQueue::getFd() const { return static_cast<const HostQueue*>(this)->reader.get(); }

ssize_t SensorEventQueue::read(ASensorEvent* events, size_t count) {
  const ssize_t bytes = ::read(getFd(), events, count * sizeof(ASensorEvent));
  return bytes < 0 ? -errno : bytes / ssize_t{sizeof(ASensorEvent)};
}

int32_t SensorEventQueue::enableSensor(const Sensor* sensor) const {
  return ChangeState(sensor, [](SensorState& state) { state = {true, 0, state.enable_calls + 1}; });
}

int32_t SensorEventQueue::disableSensor(const Sensor* sensor) const {
  return ChangeState(sensor, [](SensorState& state) { state.enabled = false; });
}

int32_t SensorEventQueue::setEventRate(const Sensor* sensor, int64_t period_ns) const {
  return ChangeState(sensor, [&](SensorState& state) { state.period_ns = period_ns; });
}

SensorManager* SensorManager::getInstanceForPackage(const String16&) {
  static SensorManager manager;
  return std::strcmp(FittedSensors().text, "unreachable") == 0 ? nullptr : &manager;
}

sp<SensorEventQueue> SensorManager::createEventQueue(String8, int) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return sp<SensorEventQueue>();
  vxcam::Descriptor reader(ends[0]), writer(ends[1]);
  fcntl(reader.get(), F_SETFL, O_NONBLOCK);
  auto* queue = new (std::nothrow) HostQueue{{}, std::move(reader), std::move(writer)};
  const std::lock_guard lock(g_mutex);
  g_newest_queue = queue;
  return sp<SensorEventQueue>(queue);
}

ssize_t SensorManager::getSensorList(const Sensor* const** list) {
  static thread_local const Sensor* fitted[kSensorCount];
  ssize_t count = 0;
  for (const HostSensor& sensor : kSensors) {
    if (std::strchr(FittedSensors().text, '0' + sensor.type)) fitted[count++] = &sensor;
  }
  *list = fitted;
  return count;
}

const Sensor* SensorManager::getDefaultSensor(int type) { return FindSensor(type); }

}  // namespace android

namespace vxcam::host {

SensorState StateOfSensor(int type) {
  const std::lock_guard lock(android::g_mutex);
  return android::FindSensor(type)->state;
}

bool AwaitSensor(int type, bool enabled) {
  const SensorState& state = android::FindSensor(type)->state;
  std::unique_lock lock(android::g_mutex);
  return android::g_state_changed.wait_for(lock, std::chrono::seconds(10), [&] {
    return enabled ? state.enabled && state.period_ns > 0 : !state.enabled;
  });
}

void FeedSensorEvent(int type, int64_t timestamp_ns, float x, float y, float z) {
  const ASensorEvent event = {.type = type, .timestamp = timestamp_ns, .data = {x, y, z}};
  std::unique_lock lock(android::g_mutex);
  if (!android::g_newest_queue) return;
  const int writer = android::g_newest_queue->writer.get();
  lock.unlock();  // the write waits while the queue is full
  TEMP_FAILURE_RETRY(write(writer, &event, sizeof(event)));
}

}  // namespace vxcam::host
