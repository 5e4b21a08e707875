// How the long filters of skin smoothing report their progress.
#pragma once

#include <cstdint>

#include "engines/common/function_ref.h"

namespace vxcam::beauty {

// For parameters only: it refers to the caller's callable.
struct RowProgress {
  // Reports 90 * row / (record_count * rows) per cent. True when the answer asks to stop.
  bool Cancelled(int row, int rows) const {
    const int64_t whole = int64_t{record_count} * rows;
    return report(whole > 0 ? int(int64_t{90} * row / whole) : 0) != 0;
  }

  FunctionRef<int(int percent)> report;
  int record_count;  // the faces and skin regions of the call
};

}  // namespace vxcam::beauty
