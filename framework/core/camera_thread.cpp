// The exported face of EventThread, and the one-shot thread.
#include "vxcam/camera_thread.h"

#include <algorithm>

#include "framework/core/allocation.h"
#include "framework/core/c_object.h"
#include "framework/core/event_thread.h"

namespace vxcam {
namespace {

constexpr char kLogTag[] = "CAMERA_THREAD";
constexpr CObjectType kType = {kLogTag, "thread", "NULL"};

struct State {
  MallocPtr<EventRow[]> table;
  EventThread thread;
};

camera_thread_t* FailInit(const char* reason) {
  VX_LOGE("camera_thread_init: %s", reason);
  return nullptr;
}

}  // namespace
}  // namespace vxcam

using namespace vxcam;

camera_thread_t* camera_thread_init(const char* name, const camera_event_t* table, uint32_t rows,
                                    void* ctx) {
  auto object = TryNew<camera_thread_t>();
  if (!object) return FailInit("thread_obj malloc failed");
  auto state = TryNew<State>();
  if (!state) return FailInit("malloc failed");
  if (!table) return FailInit("invalid event table");
  state->table = TryCalloc<EventRow>(std::max(rows, 1u));
  if (!state->table) return FailInit("event table malloc failed");
  for (uint32_t row = 0; row < rows; ++row) {
    const camera_event_t& event = table[row];
    if (!event.handler) return FailInit("invalid event func");
    state->table[row] = {event.id, event.handler, event.sync != 0, 0};  // the senders give sizes
  }
  if (!state->thread.Start(ThreadName::Given(name), {state->table.get(), rows}, ctx)) {
    return nullptr;
  }
  *object = {camera_thread_send_event,
             camera_thread_send_priority_event,
             camera_thread_pending_event_cnt,
             camera_thread_in_processing,
             camera_thread_deinit,
             state.release()};
  return object.release();
}

void camera_thread_send_event(camera_thread_t* object, uint32_t id, void* param, uint32_t size) {
  camera_thread_send_event_with_priority(object, id, param, size, 0);
}

void camera_thread_send_priority_event(camera_thread_t* object, uint32_t id, void* param,
                                       uint32_t size) {
  camera_thread_send_event_with_priority(object, id, param, size, 1);
}

void camera_thread_send_event_with_priority(camera_thread_t* object, uint32_t id, void* param,
                                            uint32_t size, int priority) {
  if (State* state = StateOf<State>(object, kType, __func__)) {
    state->thread.SendBytes(id, param, size,
                            priority ? EventThread::kUrgent : EventThread::kNormal);
  }
}

int camera_thread_pending_event_cnt(camera_thread_t* object) {
  const State* state = StateOf<State>(object, kType, __func__);
  return state ? state->thread.pending() : 0;
}

int camera_thread_in_processing(camera_thread_t* object) {
  const State* state = StateOf<State>(object, kType, __func__);
  return state && state->thread.busy();
}

void camera_thread_deinit(camera_thread_t* object) {
  if (State* state = StateOf<State>(object, kType, __func__)) {
    state->thread.Stop();
    delete state;
    delete object;
  }
}

int camera_thread_onetime_event(const char* name, void (*func)(void*, void*), void* a1, void* a2) {
  if (!func) {
    VX_LOGE("%s:func is NULL", __func__);
    return 1;
  }
  Thread thread;
  if (!thread.Start([=] { func(a1, a2); })) {
    VX_LOGE("%s:pthread_create failed", __func__);
    return 1;
  }
  if (!thread.SetName(ThreadName::Given(name)))
    VX_LOGW("%s: the name %s is refused", __func__, name);
  if (!thread.Detach()) VX_LOGE("%s:failed to detach thread", __func__);
  return 0;
}
