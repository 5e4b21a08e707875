// The box filter that smooths the merge, ghost and overlay maps.
#pragma once

#include "engines/common/function_ref.h"
#include "engines/common/plane.h"

namespace vxcam::hdr {

// Replaces each sample, `passes` times over, by the truncated mean of the square of radius
// ceil(size / 2) around it, clipped to the plane. The cost does not depend on `size`. On
// kFbNoMemory the plane is unchanged.
[[nodiscard]] FbStatus HdrBoxFilter(FbHeap* heap, OwnedPlane& plane, int size, int passes);

// Receives `filtered`, the rows `rows` of the filtered plane, on the thread of band number `band`,
// which covers `band_rows`. The rows are valid only during the call.
using HdrFilteredRows =
    FunctionRef<void(FbRect rows, FbRect band_rows, int band, ConstPlane filtered)>;

// Writes row y of the plane to filter into `row`, on the thread of band number `band` (below
// kBands).
using HdrMadeRow = FunctionRef<void(int y, int band, uint8_t* row)>;

// The same filter, 1 to 3 passes, on a width x height plane that is never whole: each band has
// make() make the rows that its window reaches, once each and in order, filters them as they come
// and hands its filtered rows in order, `batch_rows` (1 or 2) at a time, to take(), so that what
// uses them does so while they are still in the cache. Rows near a band's ends are made by both
// bands that reach them. Bands run side by side. kFbBadArgument for other counts.
[[nodiscard]] FbStatus HdrBoxFilterMadeRows(FbHeap* heap, int width, int height, HdrMadeRow make,
                                            int size, int passes, int batch_rows,
                                            HdrFilteredRows take);

}  // namespace vxcam::hdr
