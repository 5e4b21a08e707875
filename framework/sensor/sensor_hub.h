// The thread that reads the sensors and fans their events out to the subscribed clients.
#pragma once

#include "framework/core/event_thread.h"
#include "framework/core/list.h"
#include "framework/core/semaphore.h"
#include "platform/descriptor.h"
#include "vxcam/sensor_listener.h"
#include "vxcam/sensor_module.h"

namespace vxcam {

constexpr char kSensorLogTag[] = "VXCAMERA_SENSOR";

// A client is an event thread. Calls come from any thread and travel to the hub's own through a
// pipe, which takes no memory and so cannot lose one. Only one hub may exist at a time.
class SensorHub {
 public:
  ~SensorHub();
  [[nodiscard]] bool Start();

  void AddClient(EventThread* client) { Post({Command::kAddClient, client}); }
  // Withdraws its subscriptions, and returns when nothing more will be sent to it.
  void RemoveClient(EventThread* client);

  // Subscriptions are counted: a client gets each event once while it has any for that sensor.
  void Enable(EventThread* client, uint32_t sensor, uint32_t rate_ms) {
    Post({Command::kEnable, client, sensor, rate_ms});
  }
  void Disable(EventThread* client, uint32_t sensor) { Post({Command::kDisable, client, sensor}); }

 private:
  struct Command {
    enum { kAddClient, kRemoveClient, kEnable, kDisable, kExit } kind;
    EventThread* client;
    uint32_t sensor;
    uint32_t rate_ms;
    Semaphore* done;
  };
  struct Client {
    EventThread* thread;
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
