// Heaps carved out of one block that the caller owns. Their own records live at its start.
//
// Both are first fit and merge a freed block with its free neighbours. Release empties the heap:
// every later allocation fails. They take no lock (see LockedHeap).
#pragma once

#include "vxcam/fb_types.h"

namespace vxcam {

// The face kits' heap. A null block or one below 128 KiB gives kFbBadArgument.
FbStatus FdPoolHeapCreate(void* memory, uint32_t size, FbHeap** out);

// The HDR engine's heap, for blocks of 1 KiB or more. It serves requests of 512 KiB or more from
// the low end and the rest from the high end, so that small records never split the room that the
// planes need.
FbStatus HdrPoolHeapCreate(void* memory, uint32_t size, FbHeap** out);

}  // namespace vxcam
