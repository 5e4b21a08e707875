// Truncating means over small fixed windows, which leave a border alone.
#pragma once

#include "engines/beauty/image/progress.h"
#include "engines/common/plane.h"

namespace vxcam::beauty {

// The mean of five rows, into a separate plane of the same size. The first two and last two rows
// of `destination` are not written.
void FbVerticalMean5(ConstPlane source, Plane destination);

// In place, the mean of columns x - 2 ... x + 1 of rows y - 2 ... y + 1, for x in 9 ... width - 10
// and y in 9 ... height - 9. Reports after every row of the plane. kFbOk, kFbNoMemory, or
// kFbCancelled with the rows so far done.
FbStatus FbBoxMean4x4(FbHeap* heap, Plane plane, RowProgress progress);

}  // namespace vxcam::beauty
