#include "framework/core/event_thread.h"

#include <algorithm>
#include <cstring>

#include "framework/core/allocation.h"
#include "framework/core/semaphore.h"
#include "platform/log.h"

namespace vxcam {
namespace {

constexpr char kLogTag[] = "CAMERA_THREAD";

bool Refuse(const char* reason) {
  VX_LOGE("camera_thread_send_event_with_priority: %s", reason);
  return false;
}

// What the calling thread is: the event thread that it runs, and the work that it is doing.
thread_local const EventThread* t_event_thread = nullptr;
thread_local const void* t_work = nullptr;

}  // namespace

// A synchronous command lives on its sender's stack; an asynchronous one belongs to the queue.
struct EventThread::Command {
  void (*handler)(void* record, void* context);
  void* record;
  Semaphore* done;  // synchronous only
  MallocPtr<void> copy;
  Command* next;
  const void* work;      // the sender's, synchronous only
  bool refused = false;  // before its handler ran: see WaitFor
};

bool EventThread::Start(const char* name, std::span<const EventRow> events, void* context) {
  const std::lock_guard lock(mutex_);
  events_ = events;
  context_ = context;
  if (!thread_.Start([this] { Run(); })) {
    VX_LOGE("camera_thread_init:pthread_create failed");
    return false;
  }
  thread_.SetName(name);
  state_ = State::kRunning;
  return true;
}

void EventThread::Stop() {
  {
    const std::lock_guard lock(mutex_);
    if (state_ != State::kRunning) return;
    state_ = State::kStopping;
    wake_.notify_one();
  }
  thread_.Join();
}

bool EventThread::SendBytes(uint32_t id, void* record, size_t size, Priority priority) {
  const auto event = std::ranges::find(events_, id, &EventRow::id);
  if (event == events_.end()) return Refuse("invalid event type");
  if (record && size < event->record_size) return Refuse("invalid param size");

  if (event->sync) {
    // Its handler would wait for the end of the one that sends it.
    if (t_event_thread == this) return Refuse("a synchronous event from the thread's own handler");
    Semaphore done;
    Command command = {event->handler, record, &done, {}, nullptr, t_work};
    if (!Enqueue(&command, priority)) return false;
    done.Wait();
    if (command.refused) return Refuse("a synchronous event from work that the thread waits for");
    return true;
  }

  auto command = TryNew<Command>();
  if (!command) return Refuse("cmd malloc failed");
  command->handler = event->handler;
  if (record) {
    if (size == 0) return Refuse("invalid param size");
    command->copy.reset(std::malloc(size));
    if (!command->copy) return Refuse("param malloc failed");
    command->record = std::memcpy(command->copy.get(), record, size);
  }
  return Enqueue(command.get(), priority) && command.release();
}

bool EventThread::SendRecord(uint32_t id, void* record) {
  const auto event = std::ranges::find(events_, id, &EventRow::id);
  if (event == events_.end()) return Refuse("invalid event type");
  return SendBytes(id, event->record_size ? record : nullptr, event->record_size);
}

bool EventThread::running() const {
  const std::lock_guard lock(mutex_);
  return state_ == State::kRunning;
}

int EventThread::pending() const {
  const std::lock_guard lock(mutex_);
  return pending_;
}

bool EventThread::busy() const {
  const std::lock_guard lock(mutex_);
  return pending_ > 0 || handling_;
}

// Set before the thread starts and kept while it runs, so it needs no lock.
const void* EventThread::CurrentContext() {
  return t_event_thread ? t_event_thread->context_ : nullptr;
}

EventThread::WaitFor::WaitFor(EventThread& thread, const void* work) : thread_(thread) {
  const std::lock_guard lock(thread_.mutex_);
  thread_.awaited_work_ = work;
  thread_.RefuseWaiting();
}

EventThread::WaitFor::~WaitFor() {
  const std::lock_guard lock(thread_.mutex_);
  thread_.awaited_work_ = nullptr;
}

EventThread::WorkFor::WorkFor(const void* work) : previous_(std::exchange(t_work, work)) {}

EventThread::WorkFor::~WorkFor() { t_work = previous_; }

bool EventThread::RefusesLocked(const Command& command) const {
  return command.done && command.work && command.work == awaited_work_;
}

// Takes the refused commands out of the queues and wakes their senders.
void EventThread::RefuseWaiting() {
  for (Queue& queue : queues_) {
    Command* kept = nullptr;
    for (Command* command = std::exchange(queue.first, nullptr); command;) {
      Command* next = command->next;
      if (RefusesLocked(*command)) {
        --pending_;
        command->refused = true;
        command->done->Signal();
      } else {
        (kept ? kept->next : queue.first) = command;
        kept = command;
      }
      command = next;
    }
    queue.last = kept;
    if (kept) kept->next = nullptr;
  }
}

bool EventThread::Enqueue(Command* command, Priority priority) {
  const std::lock_guard lock(mutex_);
  // An urgent event overtakes even the end of the thread.
  if (state_ == State::kStopped || (state_ == State::kStopping && priority == kNormal)) {
    return false;
  }
  if (RefusesLocked(*command)) {
    command->refused = true;
    command->done->Signal();
    return true;
  }
  Queue& queue = queues_[priority];
  (queue.first ? queue.last->next : queue.first) = command;
  queue.last = command;
  ++pending_;
  wake_.notify_one();
  return true;
}

EventThread::Command* EventThread::Dequeue() {
  Queue& queue = queues_[queues_[kUrgent].first ? kUrgent : kNormal];
  --pending_;
  return std::exchange(queue.first, queue.first->next);
}

void EventThread::Run() {
  t_event_thread = this;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return pending_ > 0 || state_ == State::kStopping; });
    if (pending_ == 0) break;
    Command* command = Dequeue();
    handling_ = true;
    lock.unlock();

    command->handler(command->record, context_);
    Semaphore* done = command->done;
    if (!done) delete command;

    lock.lock();
    handling_ = false;
    if (done) done->Signal();
  }
  state_ = State::kStopped;
}

}  // namespace vxcam
