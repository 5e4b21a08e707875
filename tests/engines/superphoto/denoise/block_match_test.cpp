// The block-matching denoiser and its kernels.
#include "engines/superphoto/denoise/block_match.h"

#include <cmath>

#include "engines/superphoto/denoise/block_kernels.h"
#include "engines/superphoto/runtime/parallel.h"
#include "tests/engines/superphoto/denoise/noisy.h"
#include "tests/support/fault_injection.h"

namespace vxcam::superphoto {
namespace {

using namespace test;

BlockWeightTable Table() { return vdBuildBlockWeightTable(10000, 25600, 0); }

TestPlane Denoised(TestPlane image, float strength) {
  // Source and target are the same plane, so every test through this helper also covers filtering
  // in place.
  EXPECT_TRUE(vdBlockMatchDenoise(image, image, strength));
  return image;
}

// Entry i holds 4096 * exp(-i / 800) with the fraction dropped, so entry 800 is 4096 / e = 1506.
// Entries stand 32 apart in distance, and the cutoff of 118496 is 32 * 3703. With a last argument
// of 1, full weight lasts up to entry 64 and falls from 65 on at the same pace.
TEST(BlockMatch, WeightTableHasItsWorkedValues) {
  const BlockWeightTable table = Table();
  EXPECT_EQ(table.cutoff, 118496);
  for (const auto& [i, weight] : {std::pair{0, 4096}, {1, 4090}, {800, 1506}, {3703, 40}}) {
    EXPECT_EQ(table.weights[i], weight);
  }
  const BlockWeightTable shifted = vdBuildBlockWeightTable(100, 25600, 1);
  EXPECT_EQ(shifted.cutoff, 3200);
  EXPECT_EQ(shifted.weights[64], 4096);
  EXPECT_EQ(shifted.weights[65], 4090);
  EXPECT_EQ(vdBuildBlockWeightTable(-1, 25600, 0).cutoff, 0);
}

TEST(BlockMatch, LowersNoiseByItsStrengthAndKeepsAnEdge) {
  const TestPlane noisy = NoisyHalves(96), strong = Denoised(noisy, 10);
  EXPECT_LE(MaxDifference(Denoised(noisy, -1), noisy), 1);
  EXPECT_NEAR(NoiseLeft(Denoised(noisy, 5)), 0.56, 0.06);
  EXPECT_LT(NoiseLeft(strong), 0.3);
  EXPECT_GT(Step(strong), 115);
  // Seven columns cannot hold a block of eight, so the image comes back unchanged, and the call
  // still reports success.
  EXPECT_EQ(Denoised(Scene(7, 30), 10), Scene(7, 30));
}

TEST(BlockMatch, BandsGiveWhatOneSweepOfAllBlocksGives) {
  const BlockWeightTable table = Table();
  const ScopedThreadPool pool(3);
  for (const auto& [width, height] : {std::pair{8, 8}, {36, 57}, {37, 58}, {20, 101}}) {
    const TestPlane image = Scene(width, height);
    TestPlane expected(width, height);
    std::vector<int32_t> above(width);
    // Blocks of 8 step by 7 and so share one row or column with the next. A width of 36 ends
    // exactly on a block at 28, while in 37 the last block is pulled back from 35 to 29.
    for (int y = 0; y < height - 1; y += 7) {
      // The weight to the left starts anew in each row of blocks, whereas the weights above carry
      // over from the row before.
      int32_t left = 0;
      for (int x = 0; x < width - 1; x += 7) {
        const Offset at{std::min(x, width - 8), std::min(y, height - 8)};
        vdDenoiseBlock(image, at, table, 0.7f,
                       {expected.view().Crop({at.x, at.y, 8, 8}), left, above[x]});
      }
    }
    EXPECT_EQ(Denoised(image, 7), expected);
  }
}

TEST(BlockMatch, ABlockCountsTenfoldAtItsEdgeAndBlendsWithItsNeighbours) {
  // Two bright pixels, which move every other block 2 * 80^2 or more away.
  TestPlane image(40, 40, 100), pixels(8, 8, 0);
  image.At(17, 17) = image.At(20, 18) = 180;
  int32_t left = 0, above = 0;
  vdDenoiseBlock(image, {16, 16}, Table(), 1, {pixels, left, above});
  // The weight comes back in units of 4096 and includes the block itself, so 1 is taken off to
  // leave the others.
  const double others = left / 4096.0 - 1;
  EXPECT_NEAR(pixels.At(1, 1), 100 + 80 * 10 / (others + 10), 1);
  EXPECT_NEAR(pixels.At(4, 2), 100 + 80 / (others + 1), 1);

  FillPlane(pixels.view(), 10);
  // The flat image gives the new block a weight of 41. The shared top row blends it with 82 from
  // above, (82 * 10 + 41 * 130) / 123 = 50, and the left column with 41, giving 70. The corner
  // takes both, (123 * 10 + 41 * 130) / 164 = 40.
  left = 41 * 4096, above = 2 * left;
  vdDenoiseBlockPlain(TestPlane(40, 40, 130), {16, 16}, Table(), {pixels, left, above});
  EXPECT_EQ(TestPlane(pixels.view().Crop({0, 0, 2, 2})),
            TestPlane::FromRows({{40, 50}, {70, 130}}));
  EXPECT_EQ(above, 41 * 4096);
}

TEST(BlockMatch, FixedOffsetsSumTheNearBlocksInside) {
  const TestPlane image = TestPlane::Generate(20, 20, [](int x, int) { return x < 9 ? 10 : 200; });
  // The sums start at 5 to show that the call adds to what is there.
  TestPlaneOf<int32_t> sums(20, 20, 5), weights(20, 20);
  // From the corner, all but the six blocks that lie 7 and 9 to the right are flat.
  EXPECT_EQ(vdDenoiseBlockFixedOffsets(image, {0, 0}, 1000, 25600, {sums, weights}), 19);
  EXPECT_EQ(sums.At(7, 7), 5 + 19 * 4096 * 10);
  EXPECT_EQ(weights.At(7, 7), 19 * 4096);
  EXPECT_EQ(weights.At(8, 7), 0);

  // The unnamed places start at 0. Column 8 holds 10 and the columns after it 200, so the first
  // sum is 1 + 3 * 10 = 31 and the last 3 * 200 = 600.
  HalfBlockAccumulator half = vdLoadAccumulator4x8({1, 2});
  vdAccumulateRows4x8(&image.view().At(8, 0), 20, half, 3);
  EXPECT_EQ(vdStoreAccumulator4x8(half)[0], 31);
  EXPECT_EQ(vdStoreAccumulator4x8(half)[31], 600);
}

TEST(BlockMatch, ReportsEveryFailedAllocation) {
  const TestPlane image = Scene(20, 40), expected = Denoised(image, 5);
  for (int nth = 0;; ++nth) {
    // The call filters in place, so each pass needs a new copy of the image.
    TestPlane result = image;
    const ScopedFault fault(Fault::kAllocation, nth);
    const bool succeeded = vdBlockMatchDenoise(result, result, 5);
    EXPECT_TRUE(succeeded ? result == expected : fault.struck());
    if (!fault.struck()) break;
  }
}

// Noise of 5 has a variance of 25, so the estimate should be near 50. An empty image has no
// samples and gives NAN, which callers must test for.
TEST(NoiseVariance, IsTwiceThatOfTheSamples) {
  EXPECT_NEAR(vdEstimateNoiseVariance(Noisy({300, 200, 100}, 5)), 50, 3);
  EXPECT_TRUE(std::isnan(vdEstimateNoiseVariance({})));
}

}  // namespace
}  // namespace vxcam::superphoto
