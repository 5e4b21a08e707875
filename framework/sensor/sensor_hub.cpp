#include "framework/sensor/sensor_hub.h"

#include <fcntl.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <span>

#include "platform/log.h"

namespace vxcam {
namespace {

constexpr const char* kLogTag = kSensorLogTag;
constexpr int kEventsPerRound = 10;

// Made by the first hub that can make it whole, and kept for the life of the process.
sensor_listener_t* g_listener = nullptr;

}  // namespace

SensorHub::~SensorHub() {
  if (thread_.joinable()) Post({Command::kExit});
  thread_.Join();
}

bool SensorHub::Start() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    VX_LOGE("add_listener: pipe init fail");
    return false;
  }
  command_reader_ = Descriptor(ends[0]);
  command_writer_ = Descriptor(ends[1]);
  if (!thread_.Start([this] { listener_func(); })) {
    VX_LOGE("add_listener: listener thread init failed");
    return false;
  }
  if (!thread_.SetName("sensor_listener")) VX_LOGW("add_listener: the thread's name is refused");
  return true;
}

void SensorHub::RemoveClient(SensorClient* client) {
  Semaphore removed;
  Post({.kind = Command::kRemoveClient, .client = client, .done = &removed});
  removed.Wait();
}

void SensorHub::Post(const Command& command) {
  static_assert(sizeof(command) <= PIPE_BUF, "so that commands do not interleave");
  TEMP_FAILURE_RETRY(write(command_writer_.get(), &command, sizeof(command)));
}

// Without sensors it still serves the commands, for their senders may be waiting.
void SensorHub::listener_func() {
  if (!g_listener) g_listener = sensor_listener_create();
  if (!g_listener) VX_LOGE("%s: listener init failed", __func__);
  pollfd watched[] = {{sensor_listener_getFd(g_listener), POLLIN}, {command_reader_.get(), POLLIN}};
  auto& [sensors, commands] = watched;
  if (sensors.fd < 0) VX_LOGE("%s: listener fd = %d", __func__, sensors.fd);
  VX_LOGI("%s: listenerfd=%d, pipe=(%d, %d)", __func__, sensors.fd, commands.fd,
          command_writer_.get());

  for (;;) {
    if (poll(watched, std::size(watched), -1) < 1) {
      VX_LOGE("%s: select fail", __func__);
      continue;
    }
    if (sensors.revents & POLLIN) FanOut();
    if (sensors.revents & ~POLLIN) sensors.fd = -1;  // the service has died; do not spin on it
    if (commands.revents && !ServeCommand()) return;
  }
}

void SensorHub::FanOut() {
  sensor_listener_interface_event_t events[kEventsPerRound];
  const int count = sensor_listener_getData(g_listener, events, kEventsPerRound);
  for (const auto& event : std::span(events, count)) {
    if (event.type >= kSensorTypeCount) continue;
    clients_.ForEach([&](const Client& client) {
      if (client.subscriptions[event.type] > 0) client.client->Hear(event);
    });
  }
}

// False after the exit command.
bool SensorHub::ServeCommand() {
  Command command;
  if (read(command_reader_.get(), &command, sizeof(command)) != sizeof(command)) {
    VX_LOGW("listener_func: pipe read fail");
    return true;
  }
  Client* client = clients_.Find(command.client);
  if (command.kind == Command::kExit) {
    VX_LOGI("listener_func: exit (%p)", clients_.head());
  } else if (command.kind == Command::kAddClient) {
    if (!clients_.Add(command.client, {command.client})) VX_LOGE("listener_func: malloc failed");
  } else if (!client) {
    VX_LOGE("listener_func: fail to find client %p", command.client);
  } else if (command.kind == Command::kEnable) {
    Subscribe(*client, command.sensor, command.rate_ms);
  } else if (command.kind == Command::kDisable) {
    Unsubscribe(*client, command.sensor, 1);
  } else {
    for (uint32_t sensor = 0; sensor < kSensorTypeCount; ++sensor) {
      if (const int count = client->subscriptions[sensor]) Unsubscribe(*client, sensor, count);
    }
    clients_.Take(command.client);
  }
  if (command.done) command.done->Signal();
  return command.kind != Command::kExit;
}

void SensorHub::Subscribe(Client& client, uint32_t sensor, uint32_t rate_ms) {
  if (!InUse(sensor)) {
    VX_LOGI("listener_func: enable sensor=%d priv=%p", sensor, client.client);
    sensor_listener_enable(g_listener, sensor, int(rate_ms));
  }
  ++client.subscriptions[sensor];
}

void SensorHub::Unsubscribe(Client& client, uint32_t sensor, int count) {
  client.subscriptions[sensor] = std::max(client.subscriptions[sensor] - count, 0);
  if (InUse(sensor)) return;
  VX_LOGI("listener_func: disable sensor=%d priv=%p", sensor, client.client);
  sensor_listener_disable(g_listener, sensor);
}

bool SensorHub::InUse(uint32_t sensor) const {
  bool used = false;
  clients_.ForEach([&](const Client& client) { used |= client.subscriptions[sensor] > 0; });
  return used;
}

}  // namespace vxcam
