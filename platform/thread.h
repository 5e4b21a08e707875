// A thread whose start can fail. (std::thread would abort the process.)
#pragma once

#include <pthread.h>

#include <cstddef>
#include <new>
#include <utility>

#include "vxcam/camera_module.h"

namespace vxcam {

// The stack of every thread that the library starts, as the device gives its threads whatever the
// caller's limit, and as camera_module.h tells hosts. Without a size of its own a thread would take
// the one that the caller's limit on its stack sets (ulimit -s), which may be a few kilobytes. The
// deepest job, SuperPhoto's with its two tables of ghost differences, takes under 200 KiB of it.
inline constexpr size_t kThreadStackBytes = kCameraThreadStackBytes;

#if defined(__SANITIZE_THREAD__)
#define VXCAM_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VXCAM_THREAD_SANITIZER 1
#endif
#endif

// ThreadSanitizer keeps some 770 KB of each thread's state in its static TLS, which the C library
// takes from the top of the thread's stack.
#ifdef VXCAM_THREAD_SANITIZER
inline constexpr size_t kSanitizerStackBytes = size_t{1} << 20;
#else
inline constexpr size_t kSanitizerStackBytes = 0;
#endif

// pthread_create with the library's stack size: 0, or the error number.
inline int CreateThread(pthread_t* handle, void* (*main)(void*), void* argument) {
  pthread_attr_t attributes;
  if (const int error = pthread_attr_init(&attributes)) return error;
  int error = pthread_attr_setstacksize(&attributes, kThreadStackBytes + kSanitizerStackBytes);
  if (!error) error = pthread_create(handle, &attributes, main, argument);
  pthread_attr_destroy(&attributes);
  return error;
}

// A thread's name. The system refuses one of more than 15 characters whole, and the thread keeps
// its maker's, so a longer name of the library's own does not compile.
class ThreadName {
 public:
  static constexpr size_t kMaxLength = 15;

  template <size_t kSize>
  consteval ThreadName(const char (&name)[kSize]) : text_(name) {  // NOLINT: a literal converts
    static_assert(kSize - 1 <= kMaxLength, "the system refuses a thread name this long");
  }

  // A name that a host gives, which the system may refuse.
  static ThreadName Given(const char* name) { return ThreadName(name); }

  const char* text() const { return text_; }

 private:
  explicit constexpr ThreadName(const char* name) : text_(name) {}

  const char* text_;
};

namespace thread_detail {
// 1 on every thread that a Thread runs, and more while a LibraryCallback lives.
inline thread_local int t_library_depth = 0;
}  // namespace thread_detail

// Whether the caller runs on a thread that the library started, or inside a callback that a
// LibraryCallback marks: one that an instance's teardown may wait for.
inline bool OnLibraryThread() { return thread_detail::t_library_depth > 0; }

// Marks, while it lives, a call into the host that the library makes on a thread that it did not
// start but waits for, such as the JPEG encoder's.
class LibraryCallback {
 public:
  LibraryCallback() { ++thread_detail::t_library_depth; }
  LibraryCallback(const LibraryCallback&) = delete;
  ~LibraryCallback() { --thread_detail::t_library_depth; }
};

class Thread {
 public:
  Thread() = default;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  ~Thread() { Join(); }

  // Runs `body()` on a new thread, of kThreadStackBytes. The previous one, if any, must have been
  // joined.
  template <typename Body>
  [[nodiscard]] bool Start(Body body) {
    Body* owned = new (std::nothrow) Body(std::move(body));
    joinable_ = owned && CreateThread(&handle_, &Main<Body>, owned) == 0;
    if (!joinable_) delete owned;
    return joinable_;
  }

  void Join() {
    if (std::exchange(joinable_, false)) pthread_join(handle_, nullptr);
  }

  // False where the system refused it, as it refuses a host's name that is too long: the thread
  // then keeps its maker's name. A null name is no name to set.
  [[nodiscard]] bool SetName(ThreadName name) {
    return !name.text() || (joinable_ && pthread_setname_np(handle_, name.text()) == 0);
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
    thread_detail::t_library_depth = 1;
    (*body)();
    delete body;
    return nullptr;
  }

  pthread_t handle_{};
  bool joinable_ = false;
};

}  // namespace vxcam
