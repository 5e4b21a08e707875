// The object that tells a host what became of each feature.
#pragma once

#include "engines/common/heap.h"
#include "vxcam/beauty.h"

namespace vxcam::beauty {

// Every status starts as kFbNotRun. Null when memory has run out.
HeapPtr<FbResult> NewResult(FbHeap* heap);

// The status of the whole call. A feature that cannot be drawn on one face does not fail it.
FbStatus OverallStatus(const FbResult& result);

}  // namespace vxcam::beauty
