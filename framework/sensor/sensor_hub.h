// The thread that reads the sensors and fans their events out to the subscribed clients.
#pragma once

#include "framework/core/list.h"
#include "framework/core/semaphore.h"
#include "platform/descriptor.h"
#include "platform/thread.h"
#include "vxcam/sensor_listener.h"
#include "vxcam/sensor_module.h"

namespace vxcam {

constexpr char kSensorLogTag[] = "VXCAMERA_SENSOR";

// What the hub knows of a client: where its readings go.
class SensorClient {
 public:
  // On the hub's thread, for each reading of a sensor that the client subscribes to. It must not
  // wait, for every client's readings wait behind it.
  virtual void Hear(const sensor_listener_interface_event_t& reading) = 0;

 protected:
  ~SensorClient() = default;
};

// Calls come from any thread and travel to the hub's own through a pipe, which takes no memory and
// so cannot lose one. Only one hub may exist at a time.
class SensorHub {
 public:
  ~SensorHub();
  [[nodiscard]] bool Start();

  void AddClient(SensorClient* client) { Post({Command::kAddClient, client}); }
  // Withdraws its subscriptions, and returns when the client hears nothing more.
  void RemoveClient(SensorClient* client);

  // Subscriptions are counted: a client gets each event once while it has any for that sensor.
  void Enable(SensorClient* client, uint32_t sensor, uint32_t rate_ms) {
    Post({Command::kEnable, client, sensor, rate_ms});
  }
  void Disable(SensorClient* client, uint32_t sensor) { Post({Command::kDisable, client, sensor}); }

 private:
  struct Command {
    enum { kAddClient, kRemoveClient, kEnable, kDisable, kExit } kind;
    SensorClient* client;
    uint32_t sensor;
    uint32_t rate_ms;
    Semaphore* done;
  };
  struct Client {
    SensorClient* client;
    int subscriptions[kSensorTypeCount];
  };

  void Post(const Command& command);

  // The rest runs on the hub's thread.
  void listener_func();
  void FanOut();
  bool ServeCommand();
  void Subscribe(Client& client, uint32_t sensor, uint32_t rate_ms);
  void Unsubscribe(Client& client, uint32_t sensor, int count);
  bool InUse(uint32_t sensor) const;

  Descriptor command_reader_;
  Descriptor command_writer_;
  IdentityList<Client> clients_;
  Thread thread_;
};

}  // namespace vxcam
