// The exported constructor of the face kits' pool heap.
#include "vxcam/face_heap.h"

#include "engines/common/pool_heap.h"

FbStatus FfdCreateHeap(void* memory, uint32_t size, FbHeap** out) {
  return vxcam::FdPoolHeapCreate(memory, size, out);
}
