#include "framework/sensor/sensor_listener.h"

#include <algorithm>
#include <memory>
#include <new>

#include "platform/clock.h"
#include "platform/log.h"

namespace android {
namespace {

constexpr char kLogTag[] = "SENSOR_LISTENER";
constexpr uint32_t kMaxEventsPerRead = 16;

// By our numbering.
constexpr int kServiceTypes[kSensorTypeCount] = {kSensorAccelerometer, kSensorGyroscope,
                                                 kSensorLight, kSensorProximity};

sensor_listener_interface_event_t Convert(const ASensorEvent& event) {
  const uint32_t type = std::ranges::find(kServiceTypes, event.type) - kServiceTypes;
  sensor_listener_interface_event_t converted = {type, event.timestamp};
  const bool vector = event.type == kSensorAccelerometer || event.type == kSensorGyroscope;
  std::copy_n(event.data, vector ? 3 : 1, converted.values);
  return converted;
}

}  // namespace

SensorListener::SensorListener() : manager_(SensorManager::getInstanceForPackage(String16())) {
  if (!manager_) {
    VX_LOGE("%s: SensorManager get instance fail", __func__);
    return;
  }
  queue_ = manager_->createEventQueue(String8(), 0);
  if (!queue_) VX_LOGE("%s: createEventQueue returned NULL", __func__);
}

SensorListener::~SensorListener() = default;

int SensorListener::getFd() { return queue_ ? queue_->getFd() : -1; }

int SensorListener::getData(sensor_listener_interface_event_t* events, uint32_t count) {
  if (!queue_ || !events) return 0;
  int total = 0;
  while (count > 0) {
    ASensorEvent batch[kMaxEventsPerRead];
    const ssize_t wanted = std::min(count, kMaxEventsPerRead);
    const ssize_t read = queue_->read(batch, wanted);
    if (read <= 0) break;
    std::transform(batch, batch + read, events + total, Convert);
    total += read;
    count -= read;
    if (read < wanted) break;  // the queue is empty, and another read might wait
  }
  return total;
}

bool SensorListener::isSensorAvailable(sensor_listener_interface_type_t type) {
  if (!queue_ || type >= kSensorTypeCount) return false;
  const Sensor* const* sensors = nullptr;
  const ssize_t count = manager_->getSensorList(&sensors);
  return count > 0 && std::any_of(sensors, sensors + count, [&](const Sensor* sensor) {
           return sensor->getType() == kServiceTypes[type];
         });
}

const Sensor* SensorListener::FindSensor(sensor_listener_interface_type_t type) {
  return isSensorAvailable(type) ? manager_->getDefaultSensor(kServiceTypes[type]) : nullptr;
}

bool SensorListener::enable(sensor_listener_interface_type_t type, int rate_ms) {
  const Sensor* sensor = FindSensor(type);
  if (!sensor) return false;
  queue_->enableSensor(sensor);
  return queue_->setEventRate(sensor, rate_ms * vxcam::kNanosPerMilli) == 0;
}

void SensorListener::disable(sensor_listener_interface_type_t type) {
  if (const Sensor* sensor = FindSensor(type)) queue_->disableSensor(sensor);
}

}  // namespace android

struct sensor_listener_t : android::SensorListener {};

sensor_listener_t* sensor_listener_create() {
  constexpr char kLogTag[] = "SENSOR_LISTENER_INTERFACE";
  std::unique_ptr<sensor_listener_t> listener(new (std::nothrow) sensor_listener_t);
  if (!listener || !listener->whole()) {
    VX_LOGE("%s: malloc fail", __func__);
    return nullptr;
  }
  return listener.release();
}

void sensor_listener_destroy(sensor_listener_t* listener) { delete listener; }

int sensor_listener_getFd(sensor_listener_t* listener) { return listener ? listener->getFd() : -1; }

int sensor_listener_getData(sensor_listener_t* listener, sensor_listener_interface_event_t* events,
                            uint32_t count) {
  return listener ? listener->getData(events, count) : 0;
}

void sensor_listener_enable(sensor_listener_t* listener, sensor_listener_interface_type_t type,
                            int rate_ms) {
  constexpr int kDefaultRateMs = 100;
  if (listener) listener->enable(type, rate_ms < 1 ? kDefaultRateMs : rate_ms);
}

void sensor_listener_disable(sensor_listener_t* listener, sensor_listener_interface_type_t type) {
  if (listener) listener->disable(type);
}
