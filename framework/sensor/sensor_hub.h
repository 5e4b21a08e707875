// The thread that reads the sensors and fans their readings out to the subscribed clients.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/descriptor.h"
#include "platform/thread.h"
#include "vxcam/sensor_listener.h"

namespace vxcam {

constexpr char kSensorLogTag[] = "VXCAMERA_SENSOR";

// What the hub knows of a client: its subscriptions, and where its readings go.
class SensorClient {
 public:
  // On the hub's thread, with the hub's lock held, for each reading of a sensor that the client
  // subscribes to. It must not wait, for every other client's readings and calls wait behind it.
  virtual void Hear(const sensor_listener_interface_event_t& reading) = 0;

 protected:
  ~SensorClient() = default;

 private:
  friend class SensorHub;
  // Under the hub's lock.
  SensorClient* next_ = nullptr;  // in the order that the clients joined
  int subscriptions_[kSensorTypeCount] = {};
  bool joined_ = false;
};

// The one hub of the process. A call, from any thread, changes what is asked of the hub under its
// lock and wakes its thread, which reads the asking whole: so no call waits for that thread, and
// what waits for it is a count of subscriptions by sensor, bounded however often a host changes
// them. The thread runs while the hub has clients, and the last client out waits for its end,
// which waits for nothing of a client's. The hub is never destroyed, for a client may leave as the
// process exits.
class SensorHub {
 public:
  static SensorHub& Get();

  // False when the hub's thread cannot start: the client then hears nothing.
  [[nodiscard]] bool AddClient(SensorClient& client);
  // Withdraws the client's subscriptions. From its return on the hub calls the client no more; it
  // waits for no more than the Hear that runs, if one does, and the thread's end.
  void RemoveClient(SensorClient& client);

  // A sensor is on while any subscription to it stands, at the rate of the one that switched it
  // on. A client hears each reading once while it has any subscription to the sensor. A client
  // that has not joined, or has left, changes nothing.
  void Enable(SensorClient& client, uint32_t sensor, uint32_t rate_ms);
  void Disable(SensorClient& client, uint32_t sensor);

 private:
  enum class Run { kIdle, kRunning, kEnding };

  SensorHub() = default;

  // With the lock held.
  bool Start();
  void Wake();

  // On the hub's thread.
  void listener_func();
  bool FollowTheAsking();  // false once the thread is to end
  void FanOut();

  std::mutex mutex_;  // guards what follows
  SensorClient* clients_ = nullptr;
  int subscriptions_[kSensorTypeCount] = {};  // of every client
  uint32_t rate_ms_[kSensorTypeCount] = {};   // of the subscription that followed none
  Run run_ = Run::kIdle;
  bool woken_ = false;  // a byte waits in the bell
  Descriptor bell_reader_;
  Descriptor bell_writer_;
  Thread thread_;

  bool on_[kSensorTypeCount] = {};  // the thread's own: what it has switched on
};

}  // namespace vxcam
