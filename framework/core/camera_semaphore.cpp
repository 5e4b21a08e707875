// The exported face of Semaphore.
#include "vxcam/camera_semaphore.h"

#include "framework/core/allocation.h"
#include "framework/core/c_object.h"
#include "framework/core/semaphore.h"

namespace vxcam {
namespace {

constexpr char kLogTag[] = "CAMERA_SEMAPHORE";
constexpr CObjectType kType = {kLogTag, "semaphore", "null"};

}  // namespace
}  // namespace vxcam

using namespace vxcam;

camera_semaphore_t* camera_semaphore_init(int count) {
  auto object = TryNew<camera_semaphore_t>();
  auto semaphore = object ? TryNew<Semaphore>(count) : nullptr;
  if (!semaphore) {
    VX_LOGE("%s: %s malloc failed", __func__, object ? "semaphore" : "semaphore_obj");
    return nullptr;
  }
  *object = {camera_semaphore_wait, camera_semaphore_signal, camera_semaphore_deinit,
             semaphore.release()};
  return object.release();
}

void camera_semaphore_wait(camera_semaphore_t* object) {
  if (auto* semaphore = StateOf<Semaphore>(object, kType, __func__)) semaphore->Wait();
}

void camera_semaphore_signal(camera_semaphore_t* object) {
  if (auto* semaphore = StateOf<Semaphore>(object, kType, __func__)) semaphore->Signal();
}

void camera_semaphore_deinit(camera_semaphore_t* object) {
  if (auto* semaphore = StateOf<Semaphore>(object, kType, __func__)) {
    delete semaphore;
    delete object;
  }
}
