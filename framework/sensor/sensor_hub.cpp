#include "framework/sensor/sensor_hub.h"

#include <fcntl.h>
#include <poll.h>

#include <cerrno>
#include <cstddef>
#include <new>
#include <span>

#include "platform/log.h"

namespace vxcam {
namespace {

constexpr const char* kLogTag = kSensorLogTag;
constexpr int kEventsPerRound = 10;

// Made by the first hub's thread that can make it whole, and kept for the life of the process.
// Only the hub's thread uses it, and one runs at a time.
sensor_listener_t* g_listener = nullptr;

void DrainBell(int reader) {
  char bytes[16];
  while (read(reader, bytes, sizeof(bytes)) > 0) {
  }
}

}  // namespace

SensorHub& SensorHub::Get() {
  alignas(SensorHub) static std::byte place[sizeof(SensorHub)];
  static SensorHub* const hub = new (place) SensorHub;
  return *hub;
}

bool SensorHub::AddClient(SensorClient& client) {
  const std::lock_guard lock(mutex_);
  if (client.joined_) return true;
  if (run_ == Run::kIdle) {
    if (!Start()) return false;
    run_ = Run::kRunning;
  }
  // A thread that ends meanwhile is started again by the client that ended it.
  SensorClient** last = &clients_;
  while (*last) last = &(*last)->next_;
  *last = &client;
  client.joined_ = true;
  return true;
}

void SensorHub::RemoveClient(SensorClient& client) {
  std::unique_lock lock(mutex_);
  if (!std::exchange(client.joined_, false)) return;
  SensorClient** link = &clients_;
  while (*link != &client) link = &(*link)->next_;
  *link = client.next_;
  client.next_ = nullptr;
  for (uint32_t sensor = 0; sensor < kSensorTypeCount; ++sensor) {
    subscriptions_[sensor] -= std::exchange(client.subscriptions_[sensor], 0);
  }
  Wake();
  if (clients_ || run_ != Run::kRunning) return;

  // The last client ends the thread. A client that joins meanwhile finds it ending, and is served
  // by the thread that this one starts once the first is gone, so that one thread at most ever
  // reads the sensors.
  run_ = Run::kEnding;
  lock.unlock();
  thread_.Join();
  lock.lock();
  bell_reader_ = Descriptor();
  bell_writer_ = Descriptor();
  run_ = Run::kIdle;
  if (!clients_) return;
  if (Start()) {
    run_ = Run::kRunning;
  } else {
    VX_LOGE("deinit_module: the listener cannot start again: its clients hear nothing");
  }
}

void SensorHub::Enable(SensorClient& client, uint32_t sensor, uint32_t rate_ms) {
  const std::lock_guard lock(mutex_);
  if (!client.joined_) return;
  ++client.subscriptions_[sensor];
  if (subscriptions_[sensor]++ > 0) return;
  rate_ms_[sensor] = rate_ms;
  Wake();
}

void SensorHub::Disable(SensorClient& client, uint32_t sensor) {
  const std::lock_guard lock(mutex_);
  if (!client.joined_ || client.subscriptions_[sensor] == 0) return;
  --client.subscriptions_[sensor];
  if (--subscriptions_[sensor] == 0) Wake();
}

bool SensorHub::Start() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
    VX_LOGE("add_listener: pipe init fail");
    return false;
  }
  bell_reader_ = Descriptor(ends[0]);
  bell_writer_ = Descriptor(ends[1]);
  woken_ = false;
  if (!thread_.Start([this] { listener_func(); })) {
    VX_LOGE("add_listener: listener thread init failed");
    bell_reader_ = Descriptor();
    bell_writer_ = Descriptor();
    return false;
  }
  if (!thread_.SetName("sensor_listener")) VX_LOGW("add_listener: the thread's name is refused");
  return true;
}

// One byte at most waits in the bell, so the write never waits.
void SensorHub::Wake() {
  if (run_ == Run::kIdle || std::exchange(woken_, true)) return;
  if (write(bell_writer_.get(), "", 1) != 1) VX_LOGE("listener_func: the bell cannot ring");
}

// Without sensors it still follows the asking, for the thread's end comes that way.
void SensorHub::listener_func() {
  if (!g_listener) g_listener = sensor_listener_create();
  if (!g_listener) VX_LOGE("%s: listener init failed", __func__);
  int bell;
  {
    const std::lock_guard lock(mutex_);
    bell = bell_reader_.get();
  }
  pollfd watched[] = {{sensor_listener_getFd(g_listener), POLLIN}, {bell, POLLIN}};
  auto& [sensors, asking] = watched;
  if (sensors.fd < 0) VX_LOGE("%s: listener fd = %d", __func__, sensors.fd);
  VX_LOGI("%s: listenerfd=%d, bell=%d", __func__, sensors.fd, bell);

  while (FollowTheAsking()) {
    if (poll(watched, std::size(watched), -1) < 1) {
      if (errno != EINTR) VX_LOGE("%s: select fail", __func__);
      continue;
    }
    if (asking.revents) DrainBell(asking.fd);
    if (sensors.revents & POLLIN) FanOut();
    if (sensors.revents & ~POLLIN) sensors.fd = -1;  // the service has died; do not spin on it
  }
  VX_LOGI("%s: exit", __func__);
}

// Switches each sensor as the subscriptions now stand; all off at the thread's end.
bool SensorHub::FollowTheAsking() {
  bool wanted[kSensorTypeCount];
  uint32_t rate_ms[kSensorTypeCount];
  bool ending;
  {
    const std::lock_guard lock(mutex_);
    woken_ = false;
    ending = run_ == Run::kEnding;
    for (uint32_t sensor = 0; sensor < kSensorTypeCount; ++sensor) {
      wanted[sensor] = !ending && subscriptions_[sensor] > 0;
      rate_ms[sensor] = rate_ms_[sensor];
    }
  }
  for (uint32_t sensor = 0; sensor < kSensorTypeCount; ++sensor) {
    const auto type = sensor_listener_interface_type_t(sensor);
    if (wanted[sensor] == on_[sensor]) continue;
    on_[sensor] = wanted[sensor];
    if (wanted[sensor]) {
      VX_LOGI("listener_func: enable sensor=%u rate=%u", sensor, rate_ms[sensor]);
      sensor_listener_enable(g_listener, type, int(rate_ms[sensor]));
    } else {
      VX_LOGI("listener_func: disable sensor=%u", sensor);
      sensor_listener_disable(g_listener, type);
    }
  }
  return !ending;
}

void SensorHub::FanOut() {
  sensor_listener_interface_event_t events[kEventsPerRound];
  const int count = sensor_listener_getData(g_listener, events, kEventsPerRound);
  const std::lock_guard lock(mutex_);
  for (const auto& event : std::span(events, count)) {
    if (event.type >= kSensorTypeCount) continue;
    for (SensorClient* client = clients_; client; client = client->next_) {
      if (client->subscriptions_[event.type] > 0) client->Hear(event);
    }
  }
}

}  // namespace vxcam
