/*
 * Exercises two heaps that carve blocks out of memory supplied by the caller. Three bands share
 * one pool through a locking wrapper and allocate and free at random, after which the pool must
 * have merged into one block again. The other tests cover the smallest pool accepted, where the
 * second heap places small and large blocks, and what it does after a double free or an overrun.
 */
#include "engines/common/pool_heap.h"

#include "engines/common/bands.h"
#include "tests/support/scenes.h"

namespace vxcam {
namespace {

constexpr int kPoolSize = 2 << 20;

// Allocates and frees at random, checking that no block is disturbed by another.
void Churn(FbHeap* heap, uint32_t seed) {
  test::Random random(seed);
  HeapArray<uint8_t> blocks[40];
  for (int round = 0; round < 2000; ++round) {
    const int slot = random.Between(0, 39);
    // A block overlapped by another would no longer hold its slot number throughout. An unused
    // slot passes, as it counts 0 in 0 bytes.
    ASSERT_EQ(std::ranges::count(blocks[slot], slot), blocks[slot].size());
    // The new block is allocated before the assignment gives up the old one. Even 3 * 40 blocks of
    // 4096 bytes take under 500 KB of the 2 MB pool, so running out is a failure, and a size of 0
    // must succeed too.
    blocks[slot] =
        HeapArray<uint8_t>::Allocate(heap, random.Between(0, 1 << random.Between(2, 12)));
    ASSERT_TRUE(blocks[slot]);
    ASSERT_EQ(uintptr_t(blocks[slot].data()) % 8, 0u);
    std::ranges::fill(blocks[slot], slot);
  }
}

TEST(PoolHeap, SharedByThreadsItMergesBackIntoOneBlock) {
  for (auto create : {FdPoolHeapCreate, HdrPoolHeapCreate}) {
    std::vector<uint8_t> memory(kPoolSize + 1);
    FbHeap* pool;
    // Starting one byte in makes the memory misaligned, yet blocks must still come out on
    // multiples of 8.
    ASSERT_EQ(create(memory.data() + 1, kPoolSize, &pool), kFbOk);
    LockedHeap heap(pool);
    RunBands(3, [&](int band) { Churn(&heap, band); });
    EXPECT_FALSE(pool->ops->alloc(pool, UINT32_MAX));
    // Nearly the whole pool fits only if the freed blocks have joined up again.
    EXPECT_TRUE(HeapArray<uint8_t>::Allocate(pool, kPoolSize - 128));
    HeapRelease(&heap);
    // Releasing the wrapper has released the pool as well, which then refuses even one byte.
    EXPECT_FALSE(HeapAlloc(pool, 1));
  }
}

TEST(PoolHeap, RefusesBlocksThatAreTooSmall) {
  std::vector<uint8_t> memory(131072);
  FbHeap* heap;
  EXPECT_EQ(FdPoolHeapCreate(memory.data(), 131072, &heap), kFbOk);
  EXPECT_EQ(FdPoolHeapCreate(memory.data(), 131071, &heap), kFbBadArgument);
  EXPECT_EQ(heap, nullptr);
  EXPECT_EQ(HdrPoolHeapCreate(memory.data(), 1023, &heap), kFbBadArgument);
  EXPECT_EQ(HdrPoolHeapCreate(nullptr, 1024, &heap), kFbBadArgument);
}

TEST(PoolHeap, HdrHeapKeepsSizesApartAndSurvivesMisuse) {
  std::vector<uint8_t> memory(kPoolSize);
  FbHeap* heap;
  ASSERT_EQ(HdrPoolHeapCreate(memory.data(), kPoolSize, &heap), kFbOk);
  auto* small = static_cast<uint8_t*>(HeapAlloc(heap, 524284));
  auto* large = static_cast<uint8_t*>(HeapAlloc(heap, 524288));
  // 524288 bytes go to the low end of the pool, and a request 4 bytes smaller goes to the high
  // end.
  EXPECT_LT(large - memory.data(), 128);
  EXPECT_GT(small - memory.data(), kPoolSize - 524288 - 128);

  HeapFree(heap, small);
  // The second free has to be ignored; the large request that follows shows that the free space is
  // still whole.
  HeapFree(heap, small);
  EXPECT_TRUE(HeapArray<uint8_t>::Allocate(heap, kPoolSize - 524288 - 256));

  // Writing past the end of the block damages the heap's own records there, after which it must
  // refuse to allocate.
  std::fill_n(large + 524288, 32, 0xff);
  EXPECT_FALSE(HeapAlloc(heap, 8));
}

}  // namespace
}  // namespace vxcam
