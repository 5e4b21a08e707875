// The one thread that dismantles the instances whose end their caller must not wait for, and the
// process's exit as one more end of every instance.
#pragma once

#include <cstdint>
#include <utility>

namespace vxcam {

// An instance ended on one of the library's own threads (platform/thread.h) would otherwise wait
// for threads that may wait for the caller. Its end is queued here instead, and the teardown
// thread dismantles the instances one at a time, in the order ended. The thread is made with the
// first instance, so that no end needs a thread that it may not be able to start. It is never
// destroyed: the process may exit on any thread, a callback or the teardown's own work included.
//
// The exit, on a host's thread, ends every instance that a host made and has not ended, as an end
// from a callback does, and waits until every instance of a host's, ended before or now, is freed.
// From then on the teardown is closed: no instance is made, and an end queued is carried out
// while the process lasts, with no wait registered for it. An exit on one of the library's threads
// closes it without waiting, since the teardown may be waiting for that thread.
class Teardown {
 public:
  // Lies in the instance that it dismantles, so that queuing it needs no memory.
  struct Order {
    void (*dismantle)(Order* order);
    Order* next = nullptr;
  };

  // One for each module type, listed with its first instance: how the exit ends the type's
  // instances that a host made. `end_at_exit` queues each of them; it must not wait.
  struct Kind {
    void (*end_at_exit)();
    Kind* next = nullptr;
    bool listed = false;
  };

  // Starts the thread on the first call, and lists `kind`. False when the thread cannot be started
  // or the process is exiting: no instance is then made.
  [[nodiscard]] static bool Ready(Kind& kind);

  // An instance that a host made, from its making until it is freed: the exit waits for its end.
  static void HostsInstance();
  static void FreesHostsInstance();

  // Behind every order queued before it. Only after Ready.
  static void Queue(Order& order);

  // For an instance that holds a library open while other instances come and go, as the service
  // holds the encoder's, once the library is open: the exit's wait then runs before that library's
  // exit handlers, which would otherwise take back what it lent to jobs still running. Adds a
  // record to the exit's where a library opened since the last such record is still open. Only
  // after Ready.
  static void AwaitBeforeOpenLibrariesAtExit();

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

// Marks, while it lives, the making of an instance that the library owns (ModuleHandle): its owner
// ends it, so the exit leaves it to its owner's end.
class MadeForTheLibrary {
 public:
  MadeForTheLibrary() { pending_ = true; }
  MadeForTheLibrary(const MadeForTheLibrary&) = delete;
  ~MadeForTheLibrary() { pending_ = false; }

  // Whether the instance whose making begins is the library's. Asked once, so that an instance
  // that its making makes in turn is not taken for it.
  static bool Take() { return std::exchange(pending_, false); }

 private:
  static inline thread_local bool pending_ = false;
};

}  // namespace vxcam
