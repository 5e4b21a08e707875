// The pattern that every module follows. modules/temp is the smallest example.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "framework/core/allocation.h"
#include "framework/core/event_thread.h"
#include "framework/core/frame.h"
#include "framework/core/list.h"
#include "framework/core/never_destroyed.h"
#include "framework/core/teardown.h"
#include "platform/log.h"
#include "platform/thread.h"
#include "vxcam/camera_module.h"

namespace vxcam {

// A module type derives from Module<itself> and has these public members:
//
//   kLogTag, kThreadName
//   Param      the public record type, or union of them, of the events that a host may send
//   kEvents    rows of Sync<&Type::handler>(id) and Async<&Type::handler>(id)
//
// and may hide kOwnEvents: the ids that only the instance sends itself, through thread(), which
// send_event refuses. It copies an asynchronous record at the size of its handler's record, so a
// host may pass that record alone.
//
// Handlers run one at a time on the instance's thread, so state that only they touch needs no lock.
// The destructor runs after that thread has ended.
template <typename Type>
class Module {
 public:
  // The body of the type's exported constructor.
  static camera_module_t* init_module() {
    const bool hosts = !MadeForTheLibrary::Take();
    if (!Teardown::Ready(kind_)) return nullptr;
    auto module = TryCalloc<camera_module_t>(1);
    auto instance = module ? TryNew<Type>() : nullptr;
    if (!instance) {
      Log(LogPriority::kError, Type::kLogTag, "%s: malloc failed", __func__);
      return nullptr;
    }
    module[0] = {&Type::send_event, &Type::deinit_module};
    Module& made = *instance;
    made.hosts_ = hosts;
    if (!Launch(module.get(), *instance)) return nullptr;
    LogInstance(__func__, module.get(), instance.release());
    return module.release();
  }

  static int send_event(camera_module_t* module, uint32_t event, void* param) {
    const Held instance = Find(module);
    if (!instance) {
      // An event that an ending instance took would never be called back: it is refused.
      if (instance.ending) {
        Log(LogPriority::kError, Type::kLogTag, "%s: the instance is being ended", __func__);
        return -1;
      }
      Log(LogPriority::kError, Type::kLogTag, "%s: %s is null", __func__, Type::kNoInstanceText);
      return -1;
    }
    if (std::ranges::find(Type::kOwnEvents, event) != std::ranges::end(Type::kOwnEvents)) {
      Log(LogPriority::kError, Type::kLogTag, "%s: event %u is the module's own", __func__, event);
      return -1;
    }
    // The thread has said why it refused the event. Nothing of it has happened, so what the record
    // names is still the host's.
    Module& taker = *instance.get();
    return taker.Take(event, param) ? 0 : -1;
  }

  // On a host's thread it dismantles the instance there, once the events already sent have run;
  // on one of the library's, which the instance's threads may be waiting for, it queues the
  // instance to the teardown thread and returns (camera_module.h). A type that its host is not to
  // wait for queues it from every thread.
  static void deinit_module(camera_module_t* module) {
    const bool here = !OnLibraryThread() || DismantleHere::active();
    Type* instance = BeginEnd(module, here ? End::kRunsWhatWaits : End::kGivesBackWhatWaits);
    if (!instance) {
      Log(LogPriority::kError, Type::kLogTag, "%s: priv data not found", __func__);
      return LogInstance(__func__, module, nullptr);
    }
    if (here && Type::kHostWaitsForEnd) return Dismantle(module, instance);
    Module& ending = *instance;
    ending.queued_end_.module = module;
    Teardown::Queue(ending.queued_end_);
    if (!here) {
      Log(LogPriority::kInfo, Type::kLogTag,
          "%s: on a thread of the library's: the instance ends on the teardown thread", __func__);
    }
  }

  // Visits the live instances, oldest first, but those being ended. None is made or ended
  // meanwhile, so `visit(Type&)` must not wait for anything.
  template <typename Visit>
  static void ForEachInstance(Visit visit) {
    const std::lock_guard lock(instances_mutex_);
    for (camera_list_t* node = instances_; node; node = NextNode(instances_, node)) {
      Type& instance = *static_cast<Type*>(node->data);
      if (!instance.ending()) visit(instance);
    }
  }

  // What send_event says for an object that is no live instance. A type may hide it.
  static constexpr char kNoInstanceText[] = "priv data";
  static constexpr std::array<uint32_t, 0> kOwnEvents = {};
  // False for a type whose host does not wait for its teardown on any thread, and the name that
  // its teardown logs as it frees the instance.
  static constexpr bool kHostWaitsForEnd = true;
  static constexpr char kDismantledAs[] = "deinit_module";

  // For the events that a module sends to itself, with their own sizes.
  EventThread& thread() { return thread_; }

 protected:
  Module() = default;
  virtual ~Module() = default;

  // Both run on the host's thread while the instance's thread takes events. OnStart loads libraries
  // and starts workers; when it fails, after logging why, no instance is made. OnStop, on the
  // thread that dismantles the instance, ends whatever sends events to the instance; those already
  // sent still run.
  virtual bool OnStart() { return true; }
  virtual void OnStop() {}

  // The one state of an instance's end, which every handler and worker asks. From the moment that
  // deinit_module begins the instance takes no event; where it began on a thread of the library's,
  // what still waits is given back unprocessed, and no work starts, nor any callback but those.
  bool ending() const { return end_ != End::kNone; }
  bool giving_back() const { return end_ == End::kGivesBackWhatWaits; }

  // Hands a host's event to the instance's thread, on the host's thread. False when the handler
  // will not run. A type may hide it to refuse more, and then owes the host nothing for the event.
  virtual bool Take(uint32_t event, void* param) { return thread_.SendRecord(event, param); }

  // Whether a frame from the host fits the buffer that it describes, which each must before
  // anything reads or writes it or hands it on, and is laid out as `need` says that its reader
  // takes it. Logs why not in the name of `caller`.
  static bool Fits(const char* caller, const camera_image_t& frame,
                   FrameLayout need = FrameLayout::kPlanes) {
    const char* misfit = LayoutMisfit(frame, need);
    if (misfit) {
      const char* what =
          FrameFits(frame) ? "is not laid out as its reader takes it" : "does not fit its buffer";
      Log(LogPriority::kError, Type::kLogTag, "%s: the frame %s: %s", caller, what, misfit);
    }
    return !misfit;
  }

  // The live instance behind `module`, which lives at least as long as this: its teardown frees it
  // only once every Held has gone.
  class Held {
   public:
    Held(const Held&) = delete;
    ~Held() {
      if (!instance_) return;
      const std::lock_guard lock(instances_mutex_);
      Module& held = *instance_;
      if (--held.sends_ == 0 && held.ending()) sends_returned_->notify_all();
    }
    explicit operator bool() const { return instance_; }
    Type* operator->() const { return instance_; }
    Type* get() const { return instance_; }

    const bool ending;  // where there is none: whether it is being ended

   private:
    friend class Module;
    Held(Type* instance, bool being_ended) : ending(being_ended), instance_(instance) {}
    Type* const instance_;
  };

  static Held Find(camera_module_t* module) {
    const std::lock_guard lock(instances_mutex_);
    auto* instance = static_cast<Type*>(camera_list_find(instances_, IdentityOf(module)));
    if (!instance) return {nullptr, false};
    Module& found = *instance;
    if (found.ending()) return {nullptr, true};
    ++found.sends_;
    return {instance, false};
  }

 private:
  enum class End : uint8_t { kNone, kRunsWhatWaits, kGivesBackWhatWaits };

  struct QueuedEnd : Teardown::Order {
    static void Dismantle(Teardown::Order* order) {
      auto& end = static_cast<QueuedEnd&>(*order);
      Module::Dismantle(end.module, static_cast<Type*>(end.instance));
    }
    explicit QueuedEnd(Module* ended) : Teardown::Order{&Dismantle}, instance(ended) {}
    Module* const instance;
    camera_module_t* module = nullptr;
  };

  static bool Launch(camera_module_t* module, Type& type) {
    static_assert(HostRecordsFitParam(), "a host's event takes a record outside Param");
    Module& instance = type;
    if (!instance.thread_.Start(Type::kThreadName, Type::kEvents, &type)) {
      Log(LogPriority::kError, Type::kLogTag, "init_module: thread init failed");
      return false;
    }
    if (instance.OnStart()) {
      if (Enter(module, type)) return true;
      instance.OnStop();
    }
    instance.thread_.Stop();
    return false;
  }

  // Whether every event that a host may send takes a record of Param, or none.
  static consteval bool HostRecordsFitParam() {
    return std::ranges::all_of(Type::kEvents, [](const EventRow& row) {
      return row.record_size <= sizeof(typename Type::Param) ||
             std::ranges::find(Type::kOwnEvents, row.id) != std::ranges::end(Type::kOwnEvents);
    });
  }

  static bool Enter(camera_module_t* module, Type& instance) {
    const std::lock_guard lock(instances_mutex_);
    if (!AppendNode(instances_, IdentityOf(module), &instance)) return false;
    const Module& entered = instance;
    if (entered.hosts_) Teardown::HostsInstance();
    return true;
  }

  // As the process exits: every instance of a host's that is not being ended yet ends as from a
  // callback, on the teardown thread.
  static void EndAtExit() {
    const std::lock_guard lock(instances_mutex_);
    int ended = 0;
    for (camera_list_t* node = instances_; node; node = NextNode(instances_, node)) {
      Module& instance = *static_cast<Type*>(node->data);
      if (!instance.hosts_ || instance.ending()) continue;
      instance.end_ = End::kGivesBackWhatWaits;
      instance.ended_by_exit_ = true;
      instance.queued_end_.module = reinterpret_cast<camera_module_t*>(node->identity);
      Teardown::Queue(instance.queued_end_);
      ++ended;
    }
    if (ended > 0) {
      Log(LogPriority::kInfo, Type::kLogTag, "exit: %d instances end with the process", ended);
    }
  }

  // The live instance behind `module`, now ending as `end` says, or null where there is none or
  // its end has begun already.
  static Type* BeginEnd(camera_module_t* module, End end) {
    const std::lock_guard lock(instances_mutex_);
    auto* instance = static_cast<Type*>(camera_list_find(instances_, IdentityOf(module)));
    if (!instance || instance->ending()) return nullptr;
    Module& ending = *instance;
    ending.end_ = end;
    return instance;
  }

  // Once its threads have left it and every send that found it has returned, the instance leaves
  // the list and is freed, with `module`.
  static void Dismantle(camera_module_t* module, Type* instance) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(instance);
    MallocPtr<camera_module_t> object(module);
    Module& ending = *instance;
    // The host still holds the record of an instance that the exit ended, and an exit handler of
    // its own may still end it: the record outlasts the process, where it names no instance.
    if (ending.ended_by_exit_) static_cast<void>(object.release());
    ending.OnStop();
    ending.thread_.Stop();
    Leave(module, ending);
    const bool hosted = ending.hosts_;
    Free(instance);
    LogInstance(Type::kDismantledAs, module, reinterpret_cast<void*>(address));
    if (hosted) Teardown::FreesHostsInstance();
  }

  static void Leave(camera_module_t* module, Module& ending) {
    std::unique_lock lock(instances_mutex_);
    sends_returned_->wait(lock, [&] { return ending.sends_ == 0; });
    instances_ = camera_list_del_with_identity(instances_, IdentityOf(module), nullptr);
  }

  // Out of line, so that the compiler takes the address that is logged afterwards for no use.
  [[gnu::noinline]] static void Free(Type* instance) { delete instance; }

  static void LogInstance(const char* caller, const void* module, const void* instance) {
    const std::lock_guard lock(instances_mutex_);
    Log(LogPriority::kInfo, Type::kLogTag, "%s: module=%p private=%p list=%p", caller, module,
        instance, instances_);
  }

  // Never destroyed, as the process may exit while instances are sent to or ended.
  static inline std::mutex instances_mutex_;
  static inline NeverDestroyed<std::condition_variable> sends_returned_;  // to a teardown
  static inline camera_list_t* instances_ = nullptr;  // from made to freed, under the mutex
  static inline Teardown::Kind kind_{&EndAtExit};

  EventThread thread_;
  std::atomic<End> end_ = End::kNone;  // set once, under the mutex
  int sends_ = 0;                      // Held, under the mutex
  bool hosts_ = true;                  // made by a host, not for a ModuleHandle
  bool ended_by_exit_ = false;         // under the mutex
  QueuedEnd queued_end_{this};
};

}  // namespace vxcam
