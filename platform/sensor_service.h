// Our declarations of what we call in the device's sensor service. The device's libraries define
// them there; host/sensor_service.cpp does elsewhere.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <utility>

struct ASensorEvent {
  int32_t version;
  int32_t sensor;
  int32_t type;
  int32_t reserved;
  int64_t timestamp;  // nanoseconds since boot
  float data[16];
  int32_t trailer[4];
};

namespace android {

constexpr int kSensorAccelerometer = 1;
constexpr int kSensorGyroscope = 4;
constexpr int kSensorLight = 5;
constexpr int kSensorProximity = 8;

// We only ever need the empty strings.
class String8 {
 public:
  String8();
  String8(const String8&) = delete;
  ~String8();

 private:
  const char* text_;
};

class String16 {
 public:
  String16();
  String16(const String16&) = delete;
  ~String16();

 private:
  const char16_t* text_;
};

class RefBase {
 public:
  void incStrong(const void* holder) const;
  void decStrong(const void* holder) const;
};

// One strong reference to a RefBase.
template <typename T>
class sp {
 public:
  explicit sp(T* object = nullptr) : object_(object) {
    if (object_) object_->incStrong(this);
  }
  sp(sp&& other) : object_(std::exchange(other.object_, nullptr)) {}
  sp& operator=(sp other) {
    std::swap(object_, other.object_);
    return *this;
  }
  ~sp() {
    if (object_) object_->decStrong(this);
  }

  explicit operator bool() const { return object_ != nullptr; }
  T* operator->() const { return object_; }

 private:
  T* object_;
};

class Sensor {
 public:
  int32_t getType() const;
};

// Statuses are 0 or a negative error.
class SensorEventQueue : public RefBase {
 public:
  int getFd() const;  // readable while events wait
  ssize_t read(ASensorEvent* events, size_t count);
  int32_t enableSensor(const Sensor* sensor) const;
  int32_t disableSensor(const Sensor* sensor) const;
  int32_t setEventRate(const Sensor* sensor, int64_t period_ns) const;
};

class SensorManager {
 public:
  static SensorManager* getInstanceForPackage(const String16& package);

  sp<SensorEventQueue> createEventQueue(String8 package, int mode);
  ssize_t getSensorList(const Sensor* const** list);
  const Sensor* getDefaultSensor(int type);
};

}  // namespace android
