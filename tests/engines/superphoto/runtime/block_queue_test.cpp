/*
 * Checks that pictures are cut into blocks that cover them exactly once. One test takes blocks
 * from a queue by hand and compares their bounds and order; another lets threads add one to every
 * pixel of their blocks and then looks at the counts. A last one reads the library's version text.
 */
#include "engines/superphoto/runtime/block_queue.h"

#include "engines/superphoto/runtime/parallel.h"
#include "tests/support/test_plane.h"

namespace vxcam::superphoto {
namespace {

// Block bounds are inclusive. The increments are not atomic, which holds only while no two blocks
// share a pixel.
void CountVisit(_VDBlock* block, void*) {
  const Plane plane(static_cast<uint8_t*>(block->info->image), block->info->width,
                    block->info->height);
  for (int y = block->y0; y <= block->y1; ++y) {
    for (int x = block->x0; x <= block->x1; ++x) ++plane.At(x, y);
  }
}

TEST(BlockQueue, HandsOutBlocksInOrderAndTheLastTakeTheRemainder) {
  _VDBlockQueue queue({10, 1081}, 4, 4);
  // Ten columns in four give blocks of 2, the last taking 4; 1081 rows give 270, the last 271.
  // Columns advance fastest.
  const Range columns[] = {{0, 1}, {2, 3}, {4, 5}, {6, 9}};
  const Range rows[] = {{0, 269}, {270, 539}, {540, 809}, {810, 1080}};
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(queue.qsize(), 16 - i);
    const _VDBlock block = queue.qget().value();
    EXPECT_EQ(block.index, i);
    EXPECT_EQ((Range{block.x0, block.x1}), columns[i % 4]);
    EXPECT_EQ((Range{block.y0, block.y1}), rows[i / 4]);
  }
  EXPECT_FALSE(queue.qget());
  EXPECT_EQ(queue.qsize(), 0);
  EXPECT_EQ(queue.qtotal(), 16);
}

TEST(BlockQueue, EveryPixelIsVisitedOnceWithOrWithoutThePool) {
  const ScopedThreadPool pool(3);
  for (const int threads : {0, 1, 4}) {
    for (const int blocks : {-2, 0, 1, 5, 30}) {
      test::TestPlane plane(37, 23);
      VDProcessInBlocks(
          {37, 23, plane.data()}, blocks, blocks,
          [](_VDBlock& block) { CountVisit(&block, nullptr); }, threads);
      VDProcessInBlocksNoThreadPool(37, 23, blocks, blocks, plane.data(), CountVisit, nullptr,
                                    threads);
      // Each entry point adds one, hence 2. Block counts of zero or less visit nothing.
      EXPECT_EQ(plane, test::TestPlane(37, 23, blocks > 0 ? 2 : 0)) << threads << " " << blocks;
    }
  }
}

TEST(BaseLibrary, NamesItsVersion) {
  EXPECT_TRUE(std::string_view(VDGetBaseLibraryVersion()).starts_with("Version: 1.7.30, Build"));
}

}  // namespace
}  // namespace vxcam::superphoto
