#include "framework/core/event_thread.h"

#include <algorithm>
#include <cstring>

#include "framework/core/allocation.h"
#include "framework/core/semaphore.h"
#include "platform/log.h"

namespace vxcam {
namespace {

constexpr char kLogTag[] = "CAMERA_THREAD";

constexpr char kFromOwnHandler[] = "a synchronous event from the thread's own handler";
constexpr char kFromAwaitedWork[] = "a synchronous event from work that the thread waits for";
constexpr char kClosesALoop[] = "a synchronous event whose wait would close a loop of waits";

bool Refuse(const char* reason) {
  VX_LOGE("camera_thread_send_event_with_priority: %s", reason);
  return false;
}

// The event thread whose handlers the calling thread runs, if any.
thread_local EventThread* t_event_thread = nullptr;
// The asynchronous command that its handler runs, until it is handed on.
thread_local void* t_running = nullptr;

// Guards every thread's Waiter and the list of those that wait. Held only to decide, begin or end
// a wait, never while one lasts; taken before any event thread's own mutex.
std::mutex g_waits_mutex;

}  // namespace

EventThread::Waiter* EventThread::waiting_ = nullptr;
uint64_t EventThread::searches_ = 0;

// A synchronous command lives on its sender's stack; an asynchronous one belongs to the queue.
struct EventThread::Command {
  void (*handler)(void* record, void* context);
  void* record;
  Semaphore* done;  // synchronous only
  MallocPtr<void> copy;
  size_t size;  // of the copy
  Command* next;
  Waiter* sender;                 // synchronous only
  const char* refused = nullptr;  // why, before its handler ran: see WaitFor
};

// An event thread's own, whichever thread runs it; any other thread's, its own.
EventThread::Waiter& EventThread::CurrentWaiter() {
  thread_local Waiter own;
  return t_event_thread ? t_event_thread->runner_ : own;
}

// Whether `goal` is `from`, or what `from` waits for through any chain of waits. A search passes
// each thread once, so that it ends even in a loop that a WaitFor has made and not yet broken.
bool EventThread::Reaches(const Waiter* from, const Waiter& goal, uint64_t search) {
  if (from->visited == search) return false;
  from->visited = search;
  if (from == &goal) return true;
  if (from->thread && Reaches(&from->thread->runner_, goal, search)) return true;
  if (!from->work) return false;
  // Every thread that does the work, whether it waits or not.
  if (goal.doing == from->work) return true;
  for (const Waiter* waiter = waiting_; waiter; waiter = waiter->next) {
    if (waiter->doing == from->work && Reaches(waiter, goal, search)) return true;
  }
  return false;
}

bool EventThread::WaitsFor(const Waiter* from, const Waiter& goal) {
  return Reaches(from, goal, ++searches_);
}

void EventThread::BeginWait(Waiter& waiter, const EventThread* thread, const void* work) {
  if (!waiter.waits()) waiter.next = std::exchange(waiting_, &waiter);
  if (thread) waiter.thread = thread;
  if (work) waiter.work = work;
}

void EventThread::EndWait(Waiter& waiter, bool for_thread) {
  if (for_thread) {
    waiter.thread = nullptr;
  } else {
    waiter.work = nullptr;
  }
  if (waiter.waits()) return;
  Waiter** link = &waiting_;
  while (*link != &waiter) link = &(*link)->next;
  *link = waiter.next;
}

bool EventThread::Start(ThreadName name, std::span<const EventRow> events, void* context) {
  const std::lock_guard lock(mutex_);
  events_ = events;
  context_ = context;
  if (!thread_.Start([this] { Run(); })) {
    VX_LOGE("camera_thread_init:pthread_create failed");
    return false;
  }
  if (!thread_.SetName(name)) VX_LOGW("camera_thread_init: the name %s is refused", name.text());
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
    if (t_event_thread == this) return Refuse(kFromOwnHandler);
    Waiter& sender = CurrentWaiter();
    Semaphore done;
    Command command = {event->handler, record, &done, {}, 0, nullptr, &sender};
    {
      std::unique_lock waits(g_waits_mutex);
      if (WaitsFor(&runner_, sender)) {
        const bool awaited = runner_.work && runner_.work == sender.doing;
        waits.unlock();
        return Refuse(awaited ? kFromAwaitedWork : kClosesALoop);
      }
      BeginWait(sender, this, nullptr);
      if (!Enqueue(&command, priority)) {
        EndWait(sender, true);
        return false;
      }
    }
    done.Wait();
    if (command.refused) return Refuse(command.refused);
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
    command->size = size;
  }
  return Enqueue(command.get(), priority) && command.release();
}

bool EventThread::HandOn(EventThread& to, uint32_t id, Priority priority) {
  auto* command = static_cast<Command*>(t_running);
  if (!command) return false;
  const auto event = std::ranges::find(to.events_, id, &EventRow::id);
  if (event == to.events_.end()) return Refuse("invalid event type");
  if (event->sync) return Refuse("a synchronous event cannot be handed on");
  if (command->copy && command->size < event->record_size) return Refuse("invalid param size");
  const auto handler = std::exchange(command->handler, event->handler);
  command->next = nullptr;
  if (!to.Enqueue(command, priority)) {
    command->handler = handler;
    return false;
  }
  t_running = nullptr;
  return true;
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

EventThread::WaitFor::WaitFor(EventThread& thread, const void* work)
    : thread_(thread), waiter_(CurrentWaiter()) {
  const std::lock_guard waits(g_waits_mutex);
  BeginWait(waiter_, nullptr, work);
  const std::lock_guard lock(thread_.mutex_);
  thread_.RefuseLooping(waiter_);
}

EventThread::WaitFor::~WaitFor() {
  const std::lock_guard waits(g_waits_mutex);
  EndWait(waiter_, false);
}

EventThread::WorkFor::WorkFor(const void* work) {
  const std::lock_guard waits(g_waits_mutex);
  previous_ = std::exchange(CurrentWaiter().doing, work);
}

EventThread::WorkFor::~WorkFor() {
  const std::lock_guard waits(g_waits_mutex);
  CurrentWaiter().doing = previous_;
}

// Takes out of the queues the synchronous commands whose senders `waiter`, the thread in its
// WaitFor, now waits for, and wakes them. Both locks are held.
void EventThread::RefuseLooping(const Waiter& waiter) {
  for (Queue& queue : queues_) {
    Command* kept = nullptr;
    for (Command* command = std::exchange(queue.first, nullptr); command;) {
      Command* next = command->next;
      if (command->done && WaitsFor(&waiter, *command->sender)) {
        --pending_;
        command->refused = command->sender->doing == waiter.work ? kFromAwaitedWork : kClosesALoop;
        EndWait(*command->sender, true);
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

    Semaphore* done = command->done;
    t_running = done ? nullptr : command;
    command->handler(command->record, context_);
    if (done) {
      // Its sender is sure to be woken now: nothing that waits for it waits for ever.
      const std::lock_guard waits(g_waits_mutex);
      EndWait(*command->sender, true);
    } else if (t_running) {
      delete command;
    }
    t_running = nullptr;

    lock.lock();
    handling_ = false;
    if (done) done->Signal();
  }
  state_ = State::kStopped;
}

}  // namespace vxcam
