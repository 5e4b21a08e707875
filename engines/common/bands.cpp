#include "engines/common/bands.h"

#include "platform/thread.h"

namespace vxcam {

void RunBands(int count, FunctionRef<void(int band)> band) {
  Thread threads[kMaxBands];
  for (int i = 0; i < count; ++i) {
    const bool wants_thread = i < count - 1 && i < kMaxBands;
    if (!wants_thread || !threads[i].Start([band, i] { band(i); })) band(i);
  }
}

}  // namespace vxcam
