/*
 * Shares out an image among threads as a grid of blocks. Each thread loops, drawing the next
 * ticket from one atomic counter until the tickets run out, and a block's bounds are worked out
 * from its ticket alone, so no lock or list is needed. Both entry points use this loop and differ
 * in the function that supplies the threads.
 */
#include "engines/superphoto/runtime/block_queue.h"

#include "engines/superphoto/runtime/parallel.h"

namespace vxcam::superphoto {
namespace {

int BlockCount(int blocks_x, int blocks_y) {
  const int64_t count = int64_t{std::max(blocks_x, 0)} * std::max(blocks_y, 0);
  // Too large a grid becomes an empty queue: 65536 x 65536 blocks would not fit an int.
  return count > INT32_MAX ? 0 : int(count);
}

Range BlockExtent(int index, int blocks, int length) {
  length = std::max(length, 0);
  const int size = length / blocks;
  // Both ends are inclusive, and the last block takes the remainder: length 10 in 3 blocks gives
  // 0-2, 3-5 and 6-9. With more blocks than samples, all but the last are empty, with `last` one
  // below `first`.
  return {index * size, (index == blocks - 1 ? length : (index + 1) * size) - 1};
}

void Drain(_VDBlockQueue& queue, FunctionRef<void(_VDBlock&)> process) {
  while (std::optional<_VDBlock> block = queue.qget()) process(*block);
}

}  // namespace

_VDBlockQueue::_VDBlockQueue(_VDBlockImageInfo info, int blocks_x, int blocks_y)
    : info_(info),
      blocks_x_(blocks_x),
      blocks_y_(blocks_y),
      total_(BlockCount(blocks_x, blocks_y)) {}

// Capped because late callers push the counter past the total, which would make the size negative.
int _VDBlockQueue::qsize() const { return total_ - int(std::min<uint32_t>(head_, total_)); }

std::optional<_VDBlock> _VDBlockQueue::qget() {
  const uint32_t ticket = head_++;
  // Must come before the divisions below: a ticket under the total proves that neither block count
  // is zero.
  if (ticket >= uint32_t(total_)) return std::nullopt;
  const int index = int(ticket);
  const Range columns = BlockExtent(index % blocks_x_, blocks_x_, info_.width);
  const Range rows = BlockExtent(index / blocks_x_, blocks_y_, info_.height);
  // The block points at the queue's own info, so it must not outlive the queue.
  return _VDBlock{index, &info_, columns.first, rows.first, columns.last, rows.last};
}

void VDProcessInBlocks(_VDBlockImageInfo info, int blocks_x, int blocks_y,
                       FunctionRef<void(_VDBlock&)> process, int threads) {
  _VDBlockQueue queue(info, blocks_x, blocks_y);
  vdRunParallel(threads, [&](Part) { Drain(queue, process); });
}

}  // namespace vxcam::superphoto

void VDProcessInBlocksNoThreadPool(int width, int height, int blocks_x, int blocks_y, void* image,
                                   VDBlockFunction function, void* user, int threads) {
  using namespace vxcam::superphoto;
  if (!function) return;
  _VDBlockQueue queue({width, height, image}, blocks_x, blocks_y);
  vdRunParallelOnThreads(
      threads, [&](Part) { Drain(queue, [&](_VDBlock& block) { function(&block, user); }); });
}

const char* VDGetBaseLibraryVersion() {
  return "Version: 1.7.30, Build date: Oct 12 2017 12:16:02";
}
