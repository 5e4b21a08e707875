// Fork and join on short-lived threads.
#pragma once

#include "engines/common/function_ref.h"

namespace vxcam {

inline constexpr int kMaxBands = 32;

// Runs band(0) ... band(count - 1) side by side, one of them on the calling thread, and returns
// when all have finished. It cannot fail: a band whose thread does not start runs on the caller.
void RunBands(int count, FunctionRef<void(int band)> band);

}  // namespace vxcam
