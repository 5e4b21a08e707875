// A library of the device, opened at run time and closed with this object.
#pragma once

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

  // Whether a library opened since the last call of this is still open, and so may have
  // registered exit handlers since that call that are still to run. Begins the next count.
  static bool OpenSinceLastAsked();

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
  // Knows the count that the library was opened in: the one that OpenSinceLastAsked began last.
  struct Closer {
    void operator()(void* handle) const;
    uint64_t count;  // set as the library is opened
  };

  void* Find(const char* name) const;

  static inline std::mutex shared_pointers_mutex_;
  static inline std::mutex open_count_mutex_;  // guards the two that follow
  static inline uint64_t count_ = 0;           // of OpenSinceLastAsked's calls
  static inline uint64_t open_in_count_ = 0;   // libraries open that were opened in count_

  const char* log_tag_ = "";
  const char* loader_ = "";
  std::unique_ptr<void, Closer> handle_;
};

}  // namespace vxcam
