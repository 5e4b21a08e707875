#include "platform/shared_library.h"

#include <dlfcn.h>

#include <utility>

#include "platform/device_path.h"
#include "platform/log.h"

namespace vxcam {

SharedLibrary::SharedLibrary(const char* log_tag, const char* device_path, const char* loader)
    : log_tag_(log_tag), loader_(loader) {
  const DevicePath path(device_path);
  // For the empty path, dlopen would open the program itself.
  if (*path.c_str()) handle_.reset(dlopen(path.c_str(), RTLD_NOW));
  if (handle_) {
    // Its exit handlers, if it has any, were registered as it was loaded, before it is counted.
    const std::lock_guard lock(open_count_mutex_);
    handle_.get_deleter().count = count_;
    ++open_in_count_;
  }
  if (!handle_)
    Log(LogPriority::kError, log_tag_, "%s: failed to open lib %s", loader_, device_path);
}

void* SharedLibrary::Find(const char* name) const {
  void* symbol = handle_ ? dlsym(handle_.get(), name) : nullptr;
  if (!symbol) Log(LogPriority::kError, log_tag_, "%s: can't load sym %s", loader_, name);
  return symbol;
}

void SharedLibrary::Closer::operator()(void* handle) const {
  dlclose(handle);
  const std::lock_guard lock(open_count_mutex_);
  if (count == count_) --open_in_count_;
}

bool SharedLibrary::OpenSinceLastAsked() {
  const std::lock_guard lock(open_count_mutex_);
  ++count_;
  return std::exchange(open_in_count_, 0) > 0;
}

}  // namespace vxcam
