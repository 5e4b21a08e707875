// An instance of another module, owned and driven through its public interface.
#pragma once

#include <memory>

#include "framework/core/teardown.h"
#include "vxcam/camera_module.h"

namespace vxcam {

// `Param` is the module's parameter type, so no event is ever sent in too small a record.
template <typename Param>
class ModuleHandle {
 public:
  ModuleHandle() = default;
  // An instance that the caller made, and ends through this as a host would.
  explicit ModuleHandle(camera_module_t* module) : module_(module) {}
  // One made for the library, by name or by its constructor: the process's exit leaves its end
  // to this.
  explicit ModuleHandle(const char* name)
      : module_(Make([name] { return init_vx_camera_module(name); })) {}
  explicit ModuleHandle(camera_module_t* (*construct)()) : module_(Make(construct)) {}

  explicit operator bool() const { return bool(module_); }
  camera_module_t* get() const { return module_.get(); }
  void reset() { module_.reset(); }

  // False when the instance did not take the event (camera_module.h).
  bool Send(uint32_t event) const { return module_->send_event(get(), event, nullptr) == 0; }
  bool Send(uint32_t event, Param& param) const {
    return module_->send_event(get(), event, &param) == 0;
  }
  bool Send(uint32_t event, Param&& param) const { return Send(event, param); }

 private:
  template <typename Construct>
  static camera_module_t* Make(Construct construct) {
    const MadeForTheLibrary mark;
    return construct();
  }

  // Gone, with its threads, when this returns, on whichever thread: what it calls back is the
  // owner's, and its threads never wait for the owner's.
  struct Deinit {
    void operator()(camera_module_t* module) const {
      const DismantleHere here;
      module->deinit_module(module);
    }
  };

  std::unique_ptr<camera_module_t, Deinit> module_;
};

}  // namespace vxcam
