// The one thread that dismantles the instances whose end their caller must not wait for.
#pragma once

#include <cstdint>

namespace vxcam {

// An instance ended on one of the library's own threads (platform/thread.h) would otherwise wait
// for threads that may wait for the caller. Its end is queued here instead, and the teardown
// thread dismantles the instances one at a time, in the order ended. The thread is made with the
// first instance, so that no end needs a thread that it may not be able to start, and the process
// waits for it as it exits.
class Teardown {
 public:
  // Lies in the instance that it dismantles, so that queuing it needs no memory.
  struct Order {
    void (*dismantle)(Order* order);
    Order* next = nullptr;
  };

  // Starts the thread on the first call. False when it cannot be started: no instance is then made.
  [[nodiscard]] static bool Ready();

  // Behind every order queued before it. Only after Ready.
  static void Queue(Order& order);

  // Returns once every order queued before the call has been carried out. False, at once, on one
  // of the library's own threads, which the teardown may be waiting for.
  static bool AwaitQueued();
};

// Marks, while it lives, the end of an instance that the library itself owns and must see gone
// before it goes on: its deinit_module dismantles the instance on the caller's thread, whichever
// it is. Only for instances whose threads never wait for the caller's.
class DismantleHere {
 public:
  DismantleHere() { ++depth_; }
  DismantleHere(const DismantleHere&) = delete;
  ~DismantleHere() { --depth_; }

  static bool active() { return depth_ > 0; }

 private:
  static inline thread_local int depth_ = 0;
};

}  // namespace vxcam
