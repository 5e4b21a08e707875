// The exported queue: a list under a mutex.
#include "vxcam/camera_queue.h"

#include <condition_variable>
#include <mutex>

#include "framework/core/c_object.h"
#include "framework/core/list.h"

namespace vxcam {
namespace {

constexpr char kLogTag[] = "CAMERA_QUEUE";
constexpr CObjectType kType = {kLogTag, "queue", "null"};

struct Queue {
  ~Queue() {
    while (elements) elements = camera_list_del(elements, nullptr);
  }

  std::mutex mutex;
  std::condition_variable arrived;
  camera_list_t* elements = nullptr;
  uint32_t count = 0;
};

}  // namespace
}  // namespace vxcam

using namespace vxcam;

camera_queue_t* camera_queue_init() {
  auto object = TryNew<camera_queue_t>();
  auto queue = object ? TryNew<Queue>() : nullptr;
  if (!queue) {
    VX_LOGE("%s: %s malloc failed", __func__, object ? "queue" : "queue_obj");
    return nullptr;
  }
  *object = {camera_queue_enq,      camera_queue_deq,  camera_queue_poll, camera_queue_deinit,
             camera_queue_get_size, camera_queue_peek, queue.release()};
  return object.release();
}

int camera_queue_enq(camera_queue_t* object, void* data) {
  Queue* queue = StateOf<Queue>(object, kType, __func__);
  if (!queue) return -1;
  const std::lock_guard lock(queue->mutex);
  if (!AppendNode(queue->elements, 0, data)) return -1;
  ++queue->count;
  queue->arrived.notify_one();
  return 0;
}

void* camera_queue_deq(camera_queue_t* object) {
  Queue* queue = StateOf<Queue>(object, kType, __func__);
  if (!queue) return nullptr;
  const std::lock_guard lock(queue->mutex);
  if (queue->count == 0) return nullptr;
  void* data = nullptr;
  queue->elements = camera_list_del(queue->elements, &data);
  --queue->count;
  return data;
}

void* camera_queue_peek(camera_queue_t* object) {
  Queue* queue = StateOf<Queue>(object, kType, __func__);
  if (!queue) return nullptr;
  const std::lock_guard lock(queue->mutex);
  return queue->elements ? queue->elements->data : nullptr;
}

void camera_queue_poll(camera_queue_t* object) {
  Queue* queue = StateOf<Queue>(object, kType, __func__);
  if (!queue) return;
  std::unique_lock lock(queue->mutex);
  if (queue->count == 0) queue->arrived.wait(lock);
}

uint32_t camera_queue_get_size(camera_queue_t* object) {
  Queue* queue = StateOf<Queue>(object, kType, __func__);
  if (!queue) return 0;
  const std::lock_guard lock(queue->mutex);
  return queue->count;
}

void camera_queue_deinit(camera_queue_t* object) {
  Queue* queue = StateOf<Queue>(object, kType, __func__);
  if (!queue) return;
  delete queue;
  delete object;
}
