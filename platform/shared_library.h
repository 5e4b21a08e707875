// A library of the device, opened at run time and closed with this object.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace vxcam {

// What is missing is logged under the tag of the module that wanted it, in the name of `loader`.
class SharedLibrary {
 public:
  SharedLibrary() = default;
  SharedLibrary(const char* log_tag, const char* device_path, const char* loader = "load_api");

  explicit operator bool() const { return bool(handle_); }

  // How many libraries have been opened so far in the process.
  static uint64_t opened() { return opened_; }

  // Leaves `function` null when the library has no such symbol.
  template <typename Function>
  bool Resolve(const char* name, Function*& function) const {
    function = reinterpret_cast<Function*>(Find(name));
    return function != nullptr;
  }

  // The same for a pointer that the whole process shares. It is written only when the library has
  // moved, which cannot be while anyone holds it open, so its holders call through it unlocked.
  template <typename Function>
  bool ResolveShared(const char* name, Function*& shared) const {
    Function* found;
    if (!Resolve(name, found)) return false;
    const std::lock_guard lock(shared_pointers_mutex_);
    if (shared != found) shared = found;
    return true;
  }

 private:
  struct Closer {
    void operator()(void* handle) const;
  };

  void* Find(const char* name) const;

  static inline std::mutex shared_pointers_mutex_;
  static inline std::atomic<uint64_t> opened_ = 0;

  const char* log_tag_ = "";
  const char* loader_ = "";
  std::unique_ptr<void, Closer> handle_;
};

}  // namespace vxcam
