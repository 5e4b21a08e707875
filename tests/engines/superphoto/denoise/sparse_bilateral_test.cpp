// The sparse bilateral filter in all its forms, and the row splitters.
#include "engines/superphoto/denoise/sparse_bilateral.h"

#include "tests/engines/superphoto/denoise/noisy.h"
#include "tests/support/log_recorder.h"
#include "vxcam/superphoto_denoise.h"

#ifdef __ARM_NEON
#include <arm_neon.h>
#endif

namespace vxcam::superphoto {
namespace {

using namespace test;

// Each test gets a fresh fixture and with it a fresh recorder, so a count covers the messages of
// that test alone.
class SparseBilateral : public testing::Test {
 protected:
  LogRecorder log_;
};

// The output starts as all 1, so a pixel that the filter skips stands out.
TestPlane Filtered(const TestPlane& image, int strength, ConstPlane mask = {}, int threads = 1) {
  TestPlane work(image.width(), image.height(), 1);
  vdBilFilterFast(image, work, mask, strength, threads);
  return work;
}

// The weighted sum and the weight of the pixel and its fourteen usual taps.
std::pair<int, int> Sums(ConstPlane image, int x, int y, int own, int near_row, int shift = 0,
                         bool extra = false) {
  const int c = image.At(x, y), n = near_row;
  // Pairs are row offset first, then column. near_row sets how far the two middle rows of taps
  // lie, and shift moves all taps sideways while the pixel they are compared with stays put.
  std::vector<std::pair<int, int>> taps = {{-4, -2}, {-4, 2}, {-n, -4}, {-n, 0}, {-n, 4},
                                           {0, -6},  {0, -1}, {0, 1},   {0, 6},  {n, -4},
                                           {n, 0},   {n, 4},  {4, -2},  {4, 2}};
  if (extra) taps.push_back({1, -2});
  int sum = own * c, total = own;
  for (const auto& [dy, dx] : taps) {
    // The weight falls by one per level and is 0 from a difference of 30. Coordinates are clamped,
    // so taps above or below the picture repeat its border row.
    const int v = image.ClampedAt(x + dx + shift, y + dy),
              weight = std::max(30 - std::abs(v - c), 0);
    sum += weight * v;
    total += weight;
  }
  return {sum, total};
}

TEST_F(SparseBilateral, MatchesTheModelInsideAndAlongTheEdges) {
  const TestPlane image = Scene(71, 37), result = Filtered(image, 10);
  // The logged bounds are those that the branches below rely on: the vector interior ends before
  // column 48 and covers rows 4 to 32.
  EXPECT_EQ(log_.Count("Marvind: startx,strty 48 71 4 33"), 1);
  for (int y = 0; y < 37; ++y) {
    for (int x = 0; x < 71; ++x) {
      const bool middle_row = y >= 4 && y < 33;
      if (middle_row && x >= 6 && x < 48) {
        const auto [sum, total] = Sums(image, x, y, 30, 1, 0, true);
#ifdef __ARM_NEON
        // The NEON form multiplies by the coarse reciprocal estimate, with no refining step, and
        // truncates. The exact value therefore depends on that instruction, and other platforms
        // get the tolerance below.
        ASSERT_EQ(result.At(x, y), int(float(sum) * vrecpe_f32(vdup_n_f32(float(total)))[0]));
#endif
        ASSERT_NEAR(result.At(x, y), double(sum) / total - 0.5, 1.2);
      } else {
        // Edge pixels shift their taps inward, and shifts add up: in a middle row x = 2 gets +6, x
        // = 50 gets -6 and x = 70 gets -12.
        const int shift = (x < 6 ? 6 : 0) - (x >= 65 ? 6 : 0) - (middle_row && x >= 48 ? 6 : 0);
        const auto [sum, total] = Sums(image, x, y, 30, 2, shift);
        ASSERT_EQ(result.At(x, y), sum / total) << x << " " << y;
      }
    }
  }
  // The interior's reciprocal can fall just short, so a flat 100 becomes 99; the edge form divides
  // whole numbers and keeps it.
  EXPECT_EQ(Filtered(TestPlane(48, 9, 100), 10).At(10, 4), 99);
  const TestPlane halves = Filtered(NoisyHalves(96), 10);
  EXPECT_LT(NoiseLeft(halves), 0.5);
  EXPECT_GT(Step(halves), 115);
}

TEST_F(SparseBilateral, BlendsByStrengthAndMask) {
  const TestPlane image = Scene(75, 31), full = Filtered(image, 10);
  for (const int ratio : {0, 1, 2, 3, 4}) {
    const TestPlane mask = RandomPlane(75 / std::max(ratio, 1), 7, 1, 0, 12);
    const TestPlane expected = TestPlane::Generate(75, 31, [&](int x, int y) {
      const int m = ratio ? mask.view().ClampedAt(x / ratio, y / ratio) : 0;
      // Out of 128 parts, strength 3 gives 38 and each mask level adds 13: level 6 makes 116 and
      // level 7 is capped at 128. A mask at ratio 3 is not used, and there, as in the last three
      // columns, the filtered value is taken whole.
      const int b = ratio == 3 || x >= 72 ? 128 : std::min(13 * m + 38, 128);
      return (b * full.At(x, y) + (128 - b) * image.At(x, y)) >> 7;
    });
    // Counts of zero, below zero or beyond the rows' need are accepted and change nothing.
    for (const int threads : {0, 4, -3, 32}) {
      EXPECT_EQ(Filtered(image, 3, ratio ? mask.view() : ConstPlane(), threads), expected) << ratio;
    }
  }
}

TEST_F(SparseBilateral, SmallPlanesAreAllEdge) {
  // At 64 by 8 the four rows at the top and the four at the bottom leave no interior, so 77
  // survives exactly.
  for (const auto& [width, height] : {std::pair{1, 1}, {31, 20}, {64, 8}}) {
    EXPECT_EQ(Filtered(TestPlane(width, height, 77), 5, {}, 3), TestPlane(width, height, 77));
  }
}

TEST_F(SparseBilateral, ScalarFormsBlendByStrengthAndMask) {
  const TestPlane image = Scene(30, 20), mask = TestPlane::FromRows({{3, 200}});
  TestPlane work(30, 20, 1);
  vdBilFilterVertCPU(image, work, {0, 0, 99, 99}, mask, 5);
  EXPECT_EQ(work, TestPlane::Generate(30, 20, [&](int x, int y) {
              if (x < 7 || x > 22 || y < 4 || y > 15) return 1;
              const auto [sum, total] = Sums(image, x, y, 60, 1);
              // Each mask byte covers 15 columns: 3 gives a share of 0.8 at strength 5, and 200
              // gives all of the filtered value. The mean is cut to a whole number before it is
              // blended.
              const float b = x < 15 ? 0.8f : 1;
              return int((1 - b) * image.At(x, y) + b * float(sum / total));
            }));

  TestPlane filtered(3, 1, 255);
  vdBilateralFilterWeightingCPU(TestPlane(3, 1, 0), filtered, mask, {1, 0, 9, 9}, 5);
  // The first pixel lies outside the region and the last has the full share, so both keep 255. The
  // middle one gets 204 / 256 of it, which is 203.
  EXPECT_EQ(filtered, TestPlane::FromRows({{255, 255 * 204 >> 8, 255}}));
}

TEST_F(SparseBilateral, MosaicsKeepTheirColoursAndLoseNoise) {
  using Mosaic = TestPlaneOf<uint16_t>;
  const auto filtered = [](const Mosaic& mosaic, int strength) {
    Mosaic work(mosaic.width(), mosaic.height());
    // At strength 0 the mask is all 0 as well, which the check for an unchanged mosaic below
    // relies on.
    vdBilFilterFastBayer(mosaic, work, RandomPlane(3, 2, 1, 0, strength ? 255 : 0), strength);
    return work;
  };
  // Colours close enough to mix if an edge tap had the wrong one.
  for (const auto& [width, height] : {std::pair{1, 1}, {13, 31}, {40, 7}}) {
    const Mosaic close = Mosaic::Generate(
        width, height, [](int x, int y) { return 500 + 9 * (x % 2) + 18 * (y % 2); });
    EXPECT_EQ(filtered(close, 10), close);
  }

  const auto level = [](int x, int y) {
    return std::array{100, 500, 900, 60000}[x % 2 + y % 2 * 2];
  };
  Random random(1);
  const Mosaic noisy =
      Mosaic::Generate(64, 48, [&](int x, int y) { return level(x, y) + random.Between(-8, 8); });
  const auto noise = [&](const Mosaic& mosaic, FbRect area) {
    // The offset of 100 lets errors below zero fit in a plane of bytes.
    const TestPlane error = TestPlane::Generate(
        64, 48, [&](int x, int y) { return 100 + mosaic.At(x, y) - level(x, y); });
    return RmsDifference(error.view().Crop(area), TestPlane(area.width, area.height, 100));
  };
  EXPECT_EQ(filtered(noisy, 0), noisy);
  // The interior and the four border strips tile the 64 by 48 mosaic. Measuring them one by one
  // keeps a strip that is not filtered from hiding behind the rest.
  for (const FbRect area :
       {FbRect{7, 4, 50, 40}, {0, 0, 64, 4}, {0, 44, 64, 4}, {0, 4, 7, 40}, {57, 4, 7, 40}}) {
    EXPECT_LT(noise(filtered(noisy, 10), area), 0.75 * noise(noisy, area));
  }
}

TEST(RowSplitters, CutTheirWorkedExamples) {
  const struct {
    void (*split)(int, int, int, int32_t*);
    int last;
    // First and last row, both included; a last row of -1 marks a part with no work. Bilateral
    // parts overlap by eight rows, weight parts not at all.
    std::vector<std::pair<int, int>> parts;
  } cases[] = {
      {::vdSplitBilateralData, 99, {{0, 31}, {24, 55}, {48, 79}, {72, 99}}},
      {::vdSplitWeightData, 102, {{0, 25}, {26, 51}, {52, 77}, {78, 102}}},
      {::vdSplitWeightData, 2, {{0, 1}, {2, 2}, {4, -1}, {6, -1}}},
      {::vdSplitRowsInclusive, 2, {{0, 0}, {1, 1}, {2, 2}, {3, -1}}},
      {::vdSplitRowsExtended, 120, {{0, 37}, {26, 63}, {52, 89}, {78, 112}}},
  };
  for (const auto& [split, last, parts] : cases) {
    for (int i = 0; i < 4; ++i) {
      // Built anew for every part, because the call overwrites the last row in word 3 with that of
      // the part.
      int32_t words[12] = {0, 0, 0, last, 0, 0, 0, 100, 0, 0, 0, 2};
      split(i, 4, 0, words);
      EXPECT_EQ(split == ::vdSplitRowsExtended ? std::pair(words[6], words[7])
                                               : std::pair(words[4], words[3]),
                parts[i]);
    }
  }
}

}  // namespace
}  // namespace vxcam::superphoto
