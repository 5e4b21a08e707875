// A thread whose start can fail. (std::thread would abort the process.)
#pragma once

#include <pthread.h>

#include <new>
#include <utility>

namespace vxcam {

class Thread {
 public:
  Thread() = default;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  ~Thread() { Join(); }

  // Runs `body()` on a new thread. The previous one, if any, must have been joined.
  template <typename Body>
  [[nodiscard]] bool Start(Body body) {
    Body* owned = new (std::nothrow) Body(std::move(body));
    joinable_ = owned && pthread_create(&handle_, nullptr, &Main<Body>, owned) == 0;
    if (!joinable_) delete owned;
    return joinable_;
  }

  void Join() {
    if (std::exchange(joinable_, false)) pthread_join(handle_, nullptr);
  }

  // The system ignores a name of more than 15 characters.
  void SetName(const char* name) {
    if (joinable_ && name) pthread_setname_np(handle_, name);
  }

  // Lets the thread outlive this object. On failure it stays joinable.
  [[nodiscard]] bool Detach() {
    joinable_ = joinable_ && pthread_detach(handle_) != 0;
    return !joinable_;
  }

  bool joinable() const { return joinable_; }

 private:
  template <typename Body>
  static void* Main(void* owned) {
    Body* body = static_cast<Body*>(owned);
    (*body)();
    delete body;
    return nullptr;
  }

  pthread_t handle_{};
  bool joinable_ = false;
};

}  // namespace vxcam
