// The pattern that every module follows. modules/temp is the smallest example.
#pragma once

#include <algorithm>
#include <array>
#include <mutex>

#include "framework/core/allocation.h"
#include "framework/core/event_thread.h"
#include "framework/core/frame.h"
#include "framework/core/list.h"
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
    auto module = TryCalloc<camera_module_t>(1);
    auto instance = module ? TryNew<Type>() : nullptr;
    if (!instance) {
      Log(LogPriority::kError, Type::kLogTag, "%s: malloc failed", __func__);
      return nullptr;
    }
    module[0] = {&Type::send_event, &Type::deinit_module};
    if (!Launch(module.get(), *instance)) return nullptr;
    LogInstance(__func__, module.get(), instance.release());
    return module.release();
  }

  static int send_event(camera_module_t* module, uint32_t event, void* param) {
    Module* instance = Find(module);
    if (!instance) {
      if (Ending(module)) {
        Log(LogPriority::kError, Type::kLogTag, "%s: the instance is being ended", __func__);
      } else {
        Log(LogPriority::kError, Type::kLogTag, "%s: %s is null", __func__, Type::kNoInstanceText);
      }
      return Type::kNoInstanceResult;
    }
    if (std::ranges::find(Type::kOwnEvents, event) != std::ranges::end(Type::kOwnEvents)) {
      Log(LogPriority::kError, Type::kLogTag, "%s: event %u is the module's own", __func__, event);
      return -1;
    }
    // The thread has said why it refused the event. Nothing of it has happened, so what the record
    // names is still the host's.
    return instance->Take(event, param) ? 0 : -1;
  }

  static void deinit_module(camera_module_t* module) { End(__func__, module, Withdraw(module)); }

  // Visits the live instances, oldest first. None is made or ended meanwhile, so `visit(Type&)`
  // must not wait for anything.
  template <typename Visit>
  static void ForEachInstance(Visit visit) {
    const std::lock_guard lock(instances_mutex_);
    for (camera_list_t* node = instances_; node; node = NextNode(instances_, node)) {
      visit(*static_cast<Type*>(node->data));
    }
  }

  // What send_event says and returns for an object that is no live instance. A type may hide them.
  static constexpr char kNoInstanceText[] = "priv data";
  static constexpr int kNoInstanceResult = 0;
  static constexpr std::array<uint32_t, 0> kOwnEvents = {};

  // For the events that a module sends to itself, with their own sizes.
  EventThread& thread() { return thread_; }

 protected:
  Module() = default;
  virtual ~Module() = default;

  // Both run on the host's thread while the instance's thread takes events. OnStart loads libraries
  // and starts workers; when it fails, after logging why, no instance is made. OnStop ends whatever
  // sends events to the instance; those already sent still run.
  virtual bool OnStart() { return true; }
  virtual void OnStop() {}

  // For a deinit_module from one of the instance's own callbacks, on the callback's thread and
  // before it returns, which it does without waiting for the teardown. From then on the instance
  // may start no work and call no host back, but to give back, unprocessed, what still waits.
  virtual void OnLeave() {}

  // Whether the caller runs on one of the instance's own threads, its event thread, a worker's or
  // one that an OwnCallback marks: a teardown there would wait for itself.
  bool OnOwnThread() const {
    const void* self = static_cast<const Type*>(this);
    return EventThread::CurrentContext() == self || t_own_callback_of == self;
  }

  // Marks, while it lives, a host callback for `instance` on a thread that the instance did not
  // start but that its teardown waits for, such as the encoder's.
  class OwnCallback {
   public:
    explicit OwnCallback(const Type* instance)
        : previous_(std::exchange(t_own_callback_of, instance)) {}
    OwnCallback(const OwnCallback&) = delete;
    ~OwnCallback() { t_own_callback_of = previous_; }

   private:
    const void* previous_;
  };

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

  // The two halves of deinit_module. After the first, no event of the host's finds the instance.
  static Type* Withdraw(camera_module_t* module) {
    const std::lock_guard lock(instances_mutex_);
    void* instance = nullptr;
    instances_ = camera_list_del_with_identity(instances_, IdentityOf(module), &instance);
    return static_cast<Type*>(instance);
  }

  // The live instance behind `module`, or null. Ending it meanwhile is the caller's fault, as it is
  // for send_event.
  static Type* Find(camera_module_t* module) {
    const std::lock_guard lock(instances_mutex_);
    return static_cast<Type*>(camera_list_find(instances_, IdentityOf(module)));
  }

  // The rest of deinit_module, for `instance`, which Withdraw took for `module`. Called back on one
  // of the instance's own threads, it returns at once and the instance is dismantled on a thread
  // of its own, once that callback has returned.
  static void End(const char* caller, camera_module_t* module, Type* instance) {
    if (instance && instance->OnOwnThread()) return Leave(caller, module, instance);
    Type::Dismantle(caller, module, instance);
  }

  // Starts the instance's teardown, on a thread of its own, without waiting for it.
  static void Leave(const char* caller, camera_module_t* module, Type* instance) {
    SetEnding(*instance, module);
    Module& left = *instance;
    left.OnLeave();
    Thread ender;
    if (ender.Start([=] { Type::Dismantle(caller, module, instance); }) && ender.Detach()) {
      return Log(LogPriority::kInfo, Type::kLogTag,
                 "%s: from the instance's own callback: it ends once the callback returns", caller);
    }
    // Here the teardown would wait for the callback that asks for it. The instance stays, idle,
    // giving back what still waits, rather than end the process.
    Log(LogPriority::kError, Type::kLogTag,
        "%s: no thread to end the instance from its own callback: it stays, idle", caller);
  }

  // `instance` is what Withdraw took for `module`. Without one, `module` is no live instance: ended
  // already, and so freed, or never made here. Either way it is not ours to free, nor to read. A
  // type may hide it, to hold a lock of its own across a teardown.
  static void Dismantle(const char* caller, camera_module_t* module, Type* instance) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(instance);
    if (instance) {
      const MallocPtr<camera_module_t> object(module);
      SetEnding(*instance, module);
      Halt(*instance);
      SetEnding(*instance, nullptr);
      delete instance;
    } else {
      Log(LogPriority::kError, Type::kLogTag, "%s: priv data not found", caller);
    }
    LogInstance(caller, module, reinterpret_cast<void*>(address));
  }

 private:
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

  static void Halt(Module& instance) {
    instance.OnStop();
    instance.thread_.Stop();
  }

  static bool Enter(camera_module_t* module, Type& instance) {
    const std::lock_guard lock(instances_mutex_);
    return AppendNode(instances_, IdentityOf(module), &instance);
  }

  // The instances between their withdrawal and their end, whose own handlers may still call hosts
  // that send to them.
  static void SetEnding(Module& instance, camera_module_t* module) {
    const std::lock_guard lock(instances_mutex_);
    instance.ending_as_ = module;
    Module** link = &ending_;
    while (*link && *link != &instance) link = &(*link)->next_ending_;
    if (module) {
      // Listed already where it is left from its own callback.
      if (!*link) instance.next_ending_ = std::exchange(*link, &instance);
    } else if (*link) {
      *link = instance.next_ending_;
    }
  }

  static bool Ending(const camera_module_t* module) {
    const std::lock_guard lock(instances_mutex_);
    for (const Module* instance = ending_; instance; instance = instance->next_ending_) {
      if (instance->ending_as_ == module) return true;
    }
    return false;
  }

  static void LogInstance(const char* caller, const void* module, const void* instance) {
    const std::lock_guard lock(instances_mutex_);
    Log(LogPriority::kInfo, Type::kLogTag, "%s: module=%p private=%p list=%p", caller, module,
        instance, instances_);
  }

  static inline thread_local const void* t_own_callback_of = nullptr;  // see OwnCallback
  static inline std::mutex instances_mutex_;
  static inline camera_list_t* instances_ = nullptr;
  static inline Module* ending_ = nullptr;  // linked through next_ending_

  EventThread thread_;
  const camera_module_t* ending_as_ = nullptr;
  Module* next_ending_ = nullptr;
};

}  // namespace vxcam
