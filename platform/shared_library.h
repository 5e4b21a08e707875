// A library of the device, opened at run time and closed with this object.
#pragma once

#include <memory>

namespace vxcam {

// What is missing is logged under the tag of the module that wanted it.
class SharedLibrary {
 public:
  SharedLibrary() = default;
  SharedLibrary(const char* log_tag, const char* device_path);

  explicit operator bool() const { return bool(handle_); }

  // Leaves `function` null when the library has no such symbol.
  template <typename Function>
  bool Resolve(const char* name, Function*& function) const {
    function = reinterpret_cast<Function*>(Find(name));
    return function != nullptr;
  }

 private:
  struct Closer {
    void operator()(void* handle) const;
  };

  void* Find(const char* name) const;

  const char* log_tag_ = "";
  std::unique_ptr<void, Closer> handle_;
};

}  // namespace vxcam
