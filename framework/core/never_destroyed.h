// An object that lives until the process is gone, for state that threads may use as it exits.
#pragma once

#include <new>
#include <utility>

namespace vxcam {

// Made where it is defined and never destroyed: a process may exit on any thread while the
// library's threads still run, and a static object that the exit destroys would be used after it.
template <typename T>
class NeverDestroyed {
 public:
  template <typename... Arguments>
  explicit NeverDestroyed(Arguments&&... arguments) {
    new (storage_) T(std::forward<Arguments>(arguments)...);
  }
  NeverDestroyed(const NeverDestroyed&) = delete;

  T& get() { return *std::launder(reinterpret_cast<T*>(storage_)); }
  T* operator->() { return &get(); }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace vxcam
