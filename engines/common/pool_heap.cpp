#include "engines/common/pool_heap.h"

#include <algorithm>
#include <new>

#include "engines/common/numeric.h"

namespace vxcam {
namespace {

// ARM faults on a 64-bit access that is only 4-aligned, so both machines align to 8.
constexpr size_t kAlignment = 8;

// A node of the circular free list. A free block keeps its node in its payload.
struct FreeLink {
  void InsertBefore(FreeLink* position) {
    next = position;
    previous = position->previous;
    previous->next = next->previous = this;
  }
  void Unlink() {
    previous->next = next;
    next->previous = previous;
  }

  FreeLink* next;
  FreeLink* previous;
};

// The header before each payload. Blocks are chained in address order.
struct Block {
  static constexpr uintptr_t kInUse = 1;

  static Block* Of(void* payload) { return static_cast<Block*>(payload) - 1; }

  Block* next() const { return reinterpret_cast<Block*>(tagged_next & ~kInUse); }
  bool in_use() const { return tagged_next & kInUse; }
  uint8_t* payload() { return reinterpret_cast<uint8_t*>(this + 1); }
  FreeLink* link() { return reinterpret_cast<FreeLink*>(this + 1); }
  size_t capacity() { return reinterpret_cast<uint8_t*>(next()) - payload(); }

  void Chain(Block* successor) {
    tagged_next = reinterpret_cast<uintptr_t>(successor) | (tagged_next & kInUse);
    successor->previous = this;
  }

  // Ends this block after `kept` payload bytes and returns the remainder as a block of its own.
  Block* Split(size_t kept) {
    Block* rest = new (payload() + kept) Block{};
    rest->Chain(next());
    Chain(rest);
    return rest;
  }

  uintptr_t tagged_next;
  Block* previous;
};

enum class Placement { kFirstFreed, kLargeLowSmallHigh };

class PoolHeap : public FbHeap {
 public:
  static FbStatus Create(void* memory, uint32_t size, uint32_t least_size, Placement placement,
                         FbHeap** out) {
    if (!out) return kFbBadArgument;
    *out = nullptr;
    if (!memory || size < least_size) return kFbBadArgument;
    auto* const begin = static_cast<uint8_t*>(memory);
    const size_t padding = -reinterpret_cast<uintptr_t>(begin) % kAlignment;
    const size_t usable = (size - padding) / kAlignment * kAlignment;
    *out = new (begin + padding) PoolHeap(begin + padding + usable, placement);
    return kFbOk;
  }

 private:
  static constexpr size_t kLargeRequest = 512 * 1024;
  // A remainder of at most this many bytes stays with the block that is handed out.
  static constexpr size_t kTolerableWaste = 5 * sizeof(void*);
  static const FbHeapOps kOps;

  // The chain runs between two markers that are always in use, so merging needs no end test.
  PoolHeap(uint8_t* end, Placement placement) : FbHeap{&kOps}, placement_(placement) {
    Block* first = new (this + 1) Block{};
    Block* end_marker = new (end - sizeof(Block)) Block{Block::kInUse, nullptr};
    start_marker_.Chain(first);
    first->Chain(end_marker);
    first->link()->InsertBefore(&free_);
  }

  void Reset() {
    free_ = {&free_, &free_};
    released_ = true;
  }

  void* Allocate(uint32_t request) {
    if (request > INT32_MAX) return nullptr;
    const size_t size = AlignUp(std::max<size_t>(request, sizeof(FreeLink)), kAlignment);
    const bool from_top = placement_ == Placement::kLargeLowSmallHigh && request < kLargeRequest;
    Block* block = FirstFit(size, from_top);
    if (!block) return nullptr;

    const size_t spare = block->capacity() - size;
    if (spare <= kTolerableWaste) {
      block->link()->Unlink();
    } else if (from_top) {
      block = block->Split(spare - sizeof(Block));
    } else {
      block->Split(size)->link()->InsertBefore(block->link());
      block->link()->Unlink();
    }
    block->tagged_next |= Block::kInUse;
    return block->payload();
  }

  // Gives up at the first sign that an overrun has damaged the list, and so never writes to it.
  Block* FirstFit(size_t size, bool from_top) {
    const auto aligned = [](const void* p) { return p && uintptr_t(p) % alignof(FreeLink) == 0; };
    const auto forward = from_top ? &FreeLink::previous : &FreeLink::next;
    for (FreeLink* link = free_.*forward; link != &free_; link = link->*forward) {
      Block* block = Block::Of(link);
      const bool sound = !block->in_use() && aligned(block->next()) && aligned(link->next) &&
                         aligned(link->previous) && link->next->previous == link &&
                         link->previous->next == link;
      if (!sound) return nullptr;
      if (block->capacity() >= size) return block;
    }
    return nullptr;
  }

  void Free(void* payload) {
    if (!payload || released_) return;
    Block* block = Block::Of(payload);
    if (!block->in_use()) return;
    block->tagged_next &= ~Block::kInUse;

    Block* const following = block->next();
    if (!block->previous->in_use()) {
      block = block->previous;
      block->Chain(following);
    } else {
      block->link()->InsertBefore(following->in_use() ? PlaceInList(block) : following->link());
    }
    if (!following->in_use()) {
      following->link()->Unlink();
      block->Chain(following->next());
    }
  }

  // The node that a block without free neighbours goes before.
  FreeLink* PlaceInList(Block* block) {
    if (placement_ == Placement::kFirstFreed) return &free_;
    FreeLink* position = free_.next;
    while (position != &free_ && position < block->link()) position = position->next;
    return position;
  }

  const Placement placement_;
  bool released_ = false;
  FreeLink free_ = {&free_, &free_};
  alignas(kAlignment) Block start_marker_ = {Block::kInUse, nullptr};
};

const FbHeapOps PoolHeap::kOps = {
    .release =
        [](FbHeap* heap) {
          if (heap) static_cast<PoolHeap*>(heap)->Reset();
        },
    .alloc =
        [](FbHeap* heap, uint32_t size) {
          return heap ? static_cast<PoolHeap*>(heap)->Allocate(size) : nullptr;
        },
    .free =
        [](FbHeap* heap, void* block) {
          if (heap) static_cast<PoolHeap*>(heap)->Free(block);
        },
};

}  // namespace

FbStatus FdPoolHeapCreate(void* memory, uint32_t size, FbHeap** out) {
  return PoolHeap::Create(memory, size, 128 * 1024, Placement::kFirstFreed, out);
}

FbStatus HdrPoolHeapCreate(void* memory, uint32_t size, FbHeap** out) {
  return PoolHeap::Create(memory, size, 1024, Placement::kLargeLowSmallHigh, out);
}

}  // namespace vxcam
