// A parallel loop for the trainers.
#pragma once

#include <atomic>

#include "engines/common/bands.h"

namespace vxcam::dataset {

inline constexpr int kThreads = 4;

// Calls body(0) ... body(count - 1) in any order. Results do not depend on the thread count as long
// as each call writes only its own item.
template <typename Body>
void ParallelFor(size_t count, Body body, int threads = kThreads) {
  std::atomic<size_t> next = 0;
  RunBands(threads, [&](int) {
    for (size_t i = next++; i < count; i = next++) body(i);
  });
}

}  // namespace vxcam::dataset
