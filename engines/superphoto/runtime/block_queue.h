// A grid of blocks that threads take one by one, so that a fast thread simply takes more.
#pragma once

#include <atomic>
#include <optional>

#include "engines/common/function_ref.h"
#include "vxcam/superphoto_blocks.h"

namespace vxcam::superphoto {

// Any thread may use it. A block follows from its index, so nothing is allocated.
class _VDBlockQueue {
 public:
  // Empty when a count is below 1.
  _VDBlockQueue(_VDBlockImageInfo info, int blocks_x, int blocks_y);

  int qtotal() const { return total_; }
  int qsize() const;  // blocks not yet handed out

  // Hands out each block once, in index order.
  std::optional<_VDBlock> qget();

 private:
  _VDBlockImageInfo info_;
  const int blocks_x_;
  const int blocks_y_;
  const int total_;
  std::atomic<uint32_t> head_ = 0;  // late callers take it past the total
};

// Calls `process` once for every block, on the threads of vdRunParallel.
void VDProcessInBlocks(_VDBlockImageInfo info, int blocks_x, int blocks_y,
                       FunctionRef<void(_VDBlock&)> process, int threads);

}  // namespace vxcam::superphoto
