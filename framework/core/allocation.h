// Allocation that reports failure, into pointers that own.
#pragma once

#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

namespace vxcam {

// Null when memory has run out. Without arguments, plain fields start as zero.
template <typename T, typename... Arguments>
std::unique_ptr<T> TryNew(Arguments&&... arguments) {
  return std::unique_ptr<T>(new (std::nothrow) T(std::forward<Arguments>(arguments)...));
}

struct FreeDeleter {
  void operator()(void* block) const { std::free(block); }
};
template <typename T>
using MallocPtr = std::unique_ptr<T, FreeDeleter>;

// `count` zeroed elements.
template <typename T>
MallocPtr<T[]> TryCalloc(size_t count) {
  return MallocPtr<T[]>(static_cast<T*>(std::calloc(count, sizeof(T))));
}

}  // namespace vxcam
