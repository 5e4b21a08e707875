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
 public:
  enum Priority { kNormal, kUrgent };

  EventThread() = default;
  ~EventThread() { Stop(); }

  // `events` must outlive the thread. `context` is the object whose methods they name.
  [[nodiscard]] bool Start(const char* name, std::span<const EventRow> events, void* context);

  // Runs the events already sent and joins the thread, which may then be started again. Not from
  // one of its own handlers.
  void Stop();

  // From any thread, at any time. False when the handler will not run: the event is unknown, its
  // copy cannot be allocated, or the thread is stopped or stopping. What the record points to is
  // then still the sender's, as it is when `size` is below the row's record size. A synchronous
  // event needs no memory. It is refused at once, being one that could never be served, when it
  // is sent from this thread's own handlers, or from work that this thread waits for (WaitFor).
  bool SendBytes(uint32_t id, void* record, size_t size, Priority priority = kNormal);
  // The same, with the size of the record that the event's handler takes.
  bool SendRecord(uint32_t id, void* record);
  bool Send(uint32_t id) { return SendBytes(id, nullptr, 0); }
  template <typename Record>
  bool Send(uint32_t id, Record record, Priority priority = kNormal) {
    static_assert(std::is_trivially_copyable_v<Record> && !std::is_pointer_v<Record>);
    return SendBytes(id, &record, sizeof(record), priority);
  }

  // While it lives, the thread that makes it waits for `work`, which the threads in WorkFor(work)
  // do, and this thread refuses their synchronous events, those already waiting included: they
  // would wait for it in turn. A thread waits for one work at a time.
  class WaitFor {
   public:
    WaitFor(EventThread& thread, const void* work);
    WaitFor(const WaitFor&) = delete;
    ~WaitFor();

   private:
    EventThread& thread_;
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
  bool RefusesLocked(const Command& command) const;
  void RefuseWaiting();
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
  const void* awaited_work_ = nullptr;  // see WaitFor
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
