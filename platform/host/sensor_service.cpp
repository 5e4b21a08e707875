// A sensor service with four sensors, whose event queues are pipes. Each queue hears the sensors
// that it has switched on.
#include "platform/sensor_service.h"

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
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

constexpr int kSensorCount = 4;

struct HostQueue : SensorEventQueue {
  vxcam::Descriptor reader;
  vxcam::Descriptor writer;
  mutable int references = 0;               // guarded by the service's mutex, as all that follows
  mutable bool hears[kSensorCount] = {};    // by the sensor's place in kSensors
  mutable const HostQueue* next = nullptr;  // in g_queues
};

const HostSensor kSensors[kSensorCount] = {
    {{}, kSensorAccelerometer}, {{}, kSensorGyroscope}, {{}, kSensorLight}, {{}, kSensorProximity}};

// Set should the service ever be destroyed. Plain, so that it outlasts every object.
std::atomic<bool> g_service_gone = false;

struct Service {
  ~Service() { g_service_gone = true; }

  std::mutex mutex;  // guards the sensors' states and g_queues
  std::condition_variable state_changed;
};

// Never destroyed. The device's service lives in a process of its own; this one is to outlast the
// process's static objects, for a sensor instance may still be ending on a thread of its own (as
// motion_detection ends them) while the host's process exits. A use after its end, which would
// otherwise pass unseen or race with the exit, ends the process.
Service& TheService() {
  alignas(Service) static std::byte place[sizeof(Service)];
  static Service* const service = new (place) Service;
  if (g_service_gone) {
    std::fputs("sensor service: used after its end\n", stderr);
    std::abort();
  }
  return *service;
}

const HostQueue* g_queues = nullptr;  // every queue that has a reference, newest first

vxcam::PropertyValue FittedSensors() { return vxcam::GetProperty("device.sensors", "1458"); }

const HostSensor* FindSensor(int type) {
  for (const HostSensor& sensor : kSensors) {
    if (sensor.type == type) return &sensor;
  }
  return nullptr;
}

template <typename Change>
int32_t ChangeState(const Sensor* sensor, Change change) {
  const std::lock_guard lock(TheService().mutex);
  change(static_cast<const HostSensor*>(sensor)->state);
  TheService().state_changed.notify_all();
  return 0;
}

void SetHearing(const SensorEventQueue* queue, const Sensor* sensor, bool hears) {
  const std::lock_guard lock(TheService().mutex);
  static_cast<const HostQueue*>(queue)->hears[static_cast<const HostSensor*>(sensor) - kSensors] =
      hears;
}

// An event of a kind that the service does not have goes to every queue that hears any sensor.
bool Hears(const HostQueue& queue, int type) {
  const HostSensor* sensor = FindSensor(type);
  return sensor ? queue.hears[sensor - kSensors] : std::ranges::count(queue.hears, true) > 0;
}

// With the service's mutex held. True when that was the last reference, and the queue has left
// g_queues.
bool DropReference(const HostQueue* queue) {
  if (--queue->references > 0) return false;
  const HostQueue** link = &g_queues;
  while (*link != queue) link = &(*link)->next;
  *link = queue->next;
  return true;
}

// The first queue after `previous` (or the first of all, for null) that hears the type, held by a
// reference of its own; `previous` loses the one that it was so held by.
const HostQueue* NextHearing(const HostQueue* previous, int type) {
  const HostQueue* queue;
  bool previous_gone;
  {
    const std::lock_guard lock(TheService().mutex);
    queue = previous ? previous->next : g_queues;
    while (queue && !Hears(*queue, type)) queue = queue->next;
    if (queue) ++queue->references;
    previous_gone = previous && DropReference(previous);
  }
  if (previous_gone) delete previous;
  return queue;
}

}  // namespace

String8::String8() : text_("") {}
String8::~String8() = default;
String16::String16() : text_(u"") {}
String16::~String16() = default;

// Event queues are the only counted objects here. Their count is guarded, so that a feed never
// takes a reference to a queue on its way out.
void RefBase::incStrong(const void*) const {
  const std::lock_guard lock(TheService().mutex);
  ++static_cast<const HostQueue*>(this)->references;
}

void RefBase::decStrong(const void*) const {
  const auto* queue = static_cast<const HostQueue*>(this);
  bool last;
  {
    const std::lock_guard lock(TheService().mutex);
    last = DropReference(queue);
  }
  if (last) delete queue;
}

int32_t Sensor::getType() const { return static_cast<const HostSensor*>(this)->type; }

int SensorEventQueue::getFd() const { return static_cast<const HostQueue*>(this)->reader.get(); }

ssize_t SensorEventQueue::read(ASensorEvent* events, size_t count) {
  const ssize_t bytes = ::read(getFd(), events, count * sizeof(ASensorEvent));
  return bytes < 0 ? -errno : bytes / ssize_t{sizeof(ASensorEvent)};
}

int32_t SensorEventQueue::enableSensor(const Sensor* sensor) const {
  SetHearing(this, sensor, true);
  return ChangeState(sensor, [](SensorState& state) { state = {true, 0, state.enable_calls + 1}; });
}

int32_t SensorEventQueue::disableSensor(const Sensor* sensor) const {
  SetHearing(this, sensor, false);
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
  if (!queue) return sp<SensorEventQueue>();
  sp<SensorEventQueue> counted(queue);
  const std::lock_guard lock(TheService().mutex);
  queue->next = std::exchange(g_queues, queue);
  return counted;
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
  const std::lock_guard lock(android::TheService().mutex);
  return android::FindSensor(type)->state;
}

bool AwaitSensor(int type, bool enabled) {
  const SensorState& state = android::FindSensor(type)->state;
  std::unique_lock lock(android::TheService().mutex);
  return android::TheService().state_changed.wait_for(lock, std::chrono::seconds(10), [&] {
    return enabled ? state.enabled && state.period_ns > 0 : !state.enabled;
  });
}

void FeedSensorEvent(int type, int64_t timestamp_ns, float x, float y, float z) {
  const ASensorEvent event = {.type = type, .timestamp = timestamp_ns, .data = {x, y, z}};
  // Unlocked while it writes, for the write waits while the queue is full.
  for (auto* queue = android::NextHearing(nullptr, type); queue;
       queue = android::NextHearing(queue, type)) {
    TEMP_FAILURE_RETRY(write(queue->writer.get(), &event, sizeof(event)));
  }
}

}  // namespace vxcam::host
