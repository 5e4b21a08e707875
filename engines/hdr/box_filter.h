// The box filter that smooths the merge, ghost and overlay maps.
#pragma once

#include "engines/common/function_ref.h"
#include "engines/common/plane.h"

namespace vxcam::hdr {

// Replaces each sample, `passes` times over, by the truncated mean of the square of radius
// ceil(size / 2) around it, clipped to the plane. The cost does not depend on `size`. On
// kFbNoMemory the plane is unchanged.
[[nodiscard]] FbStatus HdrBoxFilter(FbHeap* heap, OwnedPlane& plane, int size, int passes);

// Receives `filtered`, the rows `rows` of the filtered plane, on the band's thread. The rows are
// valid only during the call.
using HdrFilteredRows = FunctionRef<void(FbRect rows, ConstPlane filtered)>;

// The same filter, 1 to 3 passes, with no plane for the result: each band hands its rows in order,
// `batch_rows` (1 or 2) at a time, to take(), so that what uses them does so while they are still
// in the cache. Bands run side by side; `plane` stays as it is. kFbBadArgument for other counts.
[[nodiscard]] FbStatus HdrBoxFilterRows(FbHeap* heap, ConstPlane plane, int size, int passes,
                                        int batch_rows, HdrFilteredRows take);

}  // namespace vxcam::hdr
