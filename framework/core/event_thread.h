// The thread under every module and worker: it runs a table's handlers one event at a time.
#pragma once

#include <condition_variable>
#include <mutex>
#include <span>
#include <type_traits>

#include "platform/thread.h"
#include "vxcam/camera_thread.h"

namespace vxcam {

// A row of an event table, with the size of the record that its handler takes: 0 for none, or for
// a row of the exported interface, whose senders alone know it.
struct EventRow {
  uint32_t id;
  void (*handler)(void* record, void* context);
  bool sync;
  uint32_t record_size;
};

class EventThread {
  // A thread as the decisions on waits see it: the edges of a graph of waits that has no loop.
  // Guarded by one lock for every thread (event_thread.cpp).
  struct Waiter {
    const EventThread* thread = nullptr;  // whose handling of its synchronous event it waits for
    const void* work = nullptr;           // that it waits for: WaitFor
    const void* doing = nullptr;          // WorkFor
    Waiter* next = nullptr;               // in the list of the threads that wait
    mutable uint64_t visited = 0;         // the last search that passed it
    bool waits() const { return thread || work; }
  };

 public:
  enum Priority { kNormal, kUrgent };

  EventThread() = default;
  ~EventThread() { Stop(); }

  // `events` must outlive the thread. `context` is the object whose methods they name. A name that
  // the system refuses is logged, and the thread runs without it.
  [[nodiscard]] bool Start(ThreadName name, std::span<const EventRow> events, void* context);

  // Runs the events already sent and joins the thread, which may then be started again. Not from
  // one of its own handlers.
  void Stop();

  // From any thread, at any time. False when the handler will not run: the event is unknown, its
  // copy cannot be allocated, or the thread is stopped or stopping. What the record points to is
  // then still the sender's, as it is when `size` is below the row's record size. A synchronous
  // event needs no memory. It is refused at once, being one that could never be served, when it
  // is sent from this thread's own handlers, or when its wait would close a loop of threads that
  // wait for one another: this thread waits, through any number of synchronous events and WaitFor,
  // for the sender. Every wait is decided under one lock, so of two senders that would close a
  // loop together one is refused and the other served; a wait that closes no loop is never
  // refused.
  bool SendBytes(uint32_t id, void* record, size_t size, Priority priority = kNormal);
  // The same, with the size of the record that the event's handler takes.
  bool SendRecord(uint32_t id, void* record);
  bool Send(uint32_t id) { return SendBytes(id, nullptr, 0); }
  template <typename Record>
  bool Send(uint32_t id, Record record, Priority priority = kNormal) {
    static_assert(std::is_trivially_copyable_v<Record> && !std::is_pointer_v<Record>);
    return SendBytes(id, &record, sizeof(record), priority);
  }

  // From an asynchronous handler of an event thread: hands the event that runs, its record with
  // it, to `to`'s handler of `id`, which takes a record of no greater size. It needs no memory, so
  // that a step that hands its work on cannot fail for want of it. Once it has returned true, the
  // handler must not touch its record; false, when no asynchronous handler runs, `to` refuses the
  // event as Send would (unknown, synchronous, or a record too small for it) or is stopped or
  // stopping, and the record is still the handler's.
  static bool HandOn(EventThread& to, uint32_t id, Priority priority = kNormal);

  // Made on `thread`'s own thread, which while it lives waits for `work`, which the threads in
  // WorkFor(work) do. So `thread` refuses the synchronous events that would close a loop through
  // that wait, those already waiting included: the ones from those threads, and from any thread
  // that they wait for in turn. A thread waits for one work at a time.
  class WaitFor {
   public:
    WaitFor(EventThread& thread, const void* work);
    WaitFor(const WaitFor&) = delete;
    ~WaitFor();

   private:
    EventThread& thread_;
    Waiter& waiter_;
  };

  // Marks the calling thread as doing `work` while it lives: see WaitFor.
  class WorkFor {
   public:
    explicit WorkFor(const void* work);
    WorkFor(const WorkFor&) = delete;
    ~WorkFor();

   private:
    const void* previous_;
  };

  bool running() const;
  int pending() const;  // events that wait
  bool busy() const;    // an event waits or runs

  // The context of the event thread that the caller runs on, or null on any other thread: tells a
  // handler's callee whose thread it is on.
  static const void* CurrentContext();

 private:
  struct Command;
  struct Queue {
    Command* first = nullptr;
    Command* last = nullptr;
  };
  enum class State { kStopped, kRunning, kStopping };

  bool Enqueue(Command* command, Priority priority);
  void RefuseLooping(const Waiter& waiter);
  static Waiter& CurrentWaiter();
  static bool WaitsFor(const Waiter* from, const Waiter& goal);
  static bool Reaches(const Waiter* from, const Waiter& goal, uint64_t search);
  static void BeginWait(Waiter& waiter, const EventThread* thread, const void* work);
  static void EndWait(Waiter& waiter, bool for_thread);
  static Waiter* waiting_;    // the threads that wait, linked through `next`
  static uint64_t searches_;  // never wraps, so no thread seems passed already
  Command* Dequeue();
  void Run();

  std::span<const EventRow> events_;
  void* context_ = nullptr;
  Thread thread_;

  mutable std::mutex mutex_;  // guards what follows; never held while a handler runs
  std::condition_variable wake_;
  Queue queues_[2];
  State state_ = State::kStopped;
  int pending_ = 0;
  bool handling_ = false;
  Waiter runner_;  // the thread that runs the handlers
};

namespace event_detail {

template <typename Owner>
void Invoke(void (Owner::*method)(), void*, void* owner) {
  (static_cast<Owner*>(owner)->*method)();
}

template <typename Owner, typename Record>
void Invoke(void (Owner::*method)(Record*), void* record, void* owner) {
  (static_cast<Owner*>(owner)->*method)(static_cast<Record*>(record));
}

template <auto kMethod>
void Handler(void* record, void* owner) {
  Invoke(kMethod, record, owner);
}

template <typename Owner>
constexpr uint32_t RecordSize(void (Owner::*)()) {
  return 0;
}

template <typename Owner, typename Record>
constexpr uint32_t RecordSize(void (Owner::*)(Record*)) {
  return sizeof(Record);
}

}  // namespace event_detail

// Rows of an event table. The handler is a method of the thread's context that takes nothing, or
// a pointer to its record, which is null when the sender gave none.
template <auto kMethod>
constexpr EventRow Sync(uint32_t id) {
  return {id, &event_detail::Handler<kMethod>, true, event_detail::RecordSize(kMethod)};
}

template <auto kMethod>
constexpr EventRow Async(uint32_t id) {
  return {id, &event_detail::Handler<kMethod>, false, event_detail::RecordSize(kMethod)};
}

}  // namespace vxcam
