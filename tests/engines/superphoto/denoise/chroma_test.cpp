// The chroma range denoiser and its workers.
#include <random>

#include "engines/superphoto/denoise/chroma_means.h"
#include "engines/superphoto/denoise/range_denoise.h"
#include "engines/superphoto/denoise/range_weights.h"
#include "tests/engines/superphoto/denoise/noisy.h"
#include "vxcam/superphoto_denoise.h"

namespace vxcam::superphoto {
namespace {

using namespace test;
using Chroma = std::array<TestPlane, 2>;

// The filter runs in place: uv arrives by value, goes in as both input and output, and is
// returned, so the caller's planes keep their bytes and can still guide the model.
Chroma Denoised(ConstPlane luma, Chroma uv, ChromaSigmas sigmas, ChromaRadius radius = {},
                ConstPlane mask = {}, int threads = 1) {
  // Two scratch planes for each channel, sized by GridExtent from the chroma size and not from the
  // luma.
  std::vector<TestPlane> work(4, TestPlane(GridExtent(uv[0].width()), GridExtent(uv[0].height())));
  vdDenoiseChroma(luma, {uv[0], uv[1]}, {uv[0], uv[1]}, {work[0], work[1]}, {work[2], work[3]},
                  sigmas, radius, mask, threads);
  return uv;
}

// One pass, written out pixel by pixel. What it gives off the grid matters only in the last.
Chroma ModelPass(ConstPlane luma, const Chroma& guide, const Chroma& source, int s,
                 ChromaSigmas sigmas, ConstPlane mask) {
  // Entry 0 is the table for the plain sigma, entry 1 the one used where the mask is high: 12 goes
  // with 17 and 29 with 34, while from 30 up the second stays at 35, even for 200.
  const auto tables = [](int sigma) {
    return vdBuildRangeWeightLuts(sigma, sigma < 30 ? sigma + 5 : 35);
  };
  const RangeWeightPair by_y = tables(sigmas.luma), by_u = tables(sigmas.u),
                        by_v = tables(sigmas.v);
  const int width = guide[0].width(), height = guide[0].height(), r = luma.width / width;
  const float q = mask ? 1 / (float(width) / float(mask.width)) : 0;
  Chroma result = guide;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The four pixels of a 2 by 2 block share the cross around its upper left corner: for x = 5
      // and s = 8 the taps lie in columns -4, 4 and 12. The spacings are even, so every tap is a
      // grid point, which is why values off the grid don't matter between passes.
      const int cx = x & ~1, cy = y & ~1;
      const bool wide = mask && mask.ClampedAt(int(float(cx) * q), int(float(cy) * q)) >= 5;
      // The pixel's own unfiltered value counts once, which keeps the total above zero even where
      // every tap has weight 0.
      int total = 1, sums[] = {guide[0].At(x, y), guide[1].At(x, y)};
      for (auto [i, j] :
           {std::pair{cx, cy}, {cx - s, cy}, {cx + s, cy}, {cx, cy - s}, {cx, cy + s}}) {
        // A tap outside the plane falls back to the centre, which then counts again; in a 1 by 1
        // picture all five taps read the same pixel.
        if (!guide[0].view().Contains(i, j)) i = cx, j = cy;
        // Taps come from the pass before but are compared with the unfiltered guide, so the colour
        // that a pixel is held to does not move from pass to pass.
        const int weight = by_y[wide][luma.At(r * i, r * j) - luma.At(r * x, r * y)] *
                           by_u[wide][source[0].At(i, j) - guide[0].At(x, y)] *
                           by_v[wide][source[1].At(i, j) - guide[1].At(x, y)];
        total += weight;
        for (const int c : {0, 1}) sums[c] += weight * source[c].At(i, j);
      }
      for (const int c : {0, 1}) result[c].At(x, y) = uint8_t(float(sums[c]) / float(total) + 0.5f);
    }
  }
  return result;
}

// The integer form against the float loop: around every whole mean and every half, where the
// quotients' estimates and the float quotient's rounding are closest to their bounds, and at
// random, for totals up to the largest that a cross can reach. A row ends in a tail for the plain
// loop.
TEST(ChromaMeans, AreThoseOfTheFloatLoop) {
  // The pixel's own 1 and five taps of three weights up to 64 make 1310721. Times 255 that is
  // 334233855, which still fits an int32_t sum.
  constexpr int kLargestTotal = 1 + 5 * 64 * 64 * 64;
  constexpr int kNear = 2 * 256 * 5, kCount = kNear + 1;
  std::minstd_rand random(5);
  for (int row = 0; row < 2000; ++row) {
    const int32_t total = row < 16 ? kLargestTotal - row : 1 + int32_t(random() % kLargestTotal);
    int32_t sums[kCount], reversed[kCount], totals[kCount];
    std::fill_n(totals, kCount, total);
    for (int i = 0; i < kNear; ++i) {
      const int64_t halves = 2 * int64_t{i / 10} + i / 5 % 2;  // a whole mean, then a half
      // The offset i % 5 - 2 runs from -2 to 2 around each target: i = 13 gives one above a mean
      // of 1, i = 17 lands on 1.5. The clamp keeps to sums that bytes can have, as the first
      // offsets would fall below 0 and the last half lies at 255.5.
      sums[i] =
          int32_t(std::clamp<int64_t>(halves * total / 2 + i % 5 - 2, 0, 255 * int64_t{total}));
    }
    sums[kNear] = int32_t(random() % (255 * int64_t{total} + 1));
    // The second channel gets the same sums backwards, so the two outputs differ and a mix-up of
    // channels or lanes would show.
    std::reverse_copy(sums, sums + kCount, reversed);
    uint8_t expected[2][kCount], means[2][kCount];
    ChromaMeansPlainly({sums, reversed, totals}, 0, kCount, expected[0], expected[1]);
    ChromaMeans({sums, reversed, totals}, kCount, means[0], means[1]);
    for (int i = 0; i < kCount; ++i) {
      ASSERT_EQ(means[0][i], expected[0][i]) << sums[i] << " / " << total;
      ASSERT_EQ(means[1][i], expected[1][i]) << reversed[i] << " / " << total;
    }
  }
}

TEST(DenoiseChroma, LowersNoiseAndKeepsTheColour) {
  // The luma is flat, so it gives every tap its full weight and the chroma differences alone
  // decide. It has twice the chroma's size, for a ratio of 2.
  const auto [u, v] =
      Denoised(TestPlane(256, 256, 120),
               {Noisy({128, 128, 100}, 4, 1), Noisy({128, 128, 150}, 4, 2)}, {18, 18, 18});
  EXPECT_LT(std::max(Deviation(u), Deviation(v)), 0.2 * 4);
  EXPECT_NEAR(Mean(u), 100, 0.5);
  EXPECT_NEAR(Mean(v), 150, 0.5);
}

TEST(DenoiseChroma, MatchesTheModelForAnySizeAndThreadCount) {
  const struct {
    int width, height, ratio;
    // Positional values are luma, v, u, as v is declared before u: {30, 12, 22} means 12 for v and
    // 22 for u.
    ChromaSigmas sigmas;
    ChromaRadius radius;
    bool masked;
    int threads;
  } cases[] = {
      {1, 1, 2, {9, 9, 9}, ChromaRadius::kLarge, false, 4},
      {17, 17, 2, {1, 1, 1}, ChromaRadius::kLarge, true, 3},
      {161, 121, 2, {30, 12, 22}, ChromaRadius::kLarge, false, 4},
      {60, 40, 1, {29, 40, 5}, ChromaRadius::kSmall, true, 1},
      {513, 9, 3, {200, 18, 18}, ChromaRadius::kSmall, false, 1},
      {4130, 3, 2, {18, 18, 18}, ChromaRadius::kLarge, true, 1},
  };
  const ScopedThreadPool pool(4);
  // One mask of 9 by 5 serves every masked size, so its scale is rarely a whole number. Its bytes
  // lie on both sides of the threshold of 5.
  const TestPlane bytes = RandomPlane(9, 5, 1, 0, 12);
  for (const auto& c : cases) {
    const TestPlane luma = RandomPlane(c.ratio * c.width, c.ratio * c.height, 1);
    const Chroma uv{Noisy({c.width, c.height, 240}, 9), RandomPlane(c.width, c.height, 2, 70, 150)};
    const ConstPlane mask = c.masked ? bytes.view() : ConstPlane();
    const bool large = c.radius == ChromaRadius::kLarge;
    Chroma expected = uv;
    // Each pass reads the output of the one before, and uv stays the guide throughout. The last
    // spacing is 2 for either radius.
    for (const int spacing : {large ? 26 : 14, large ? 8 : 6, 2}) {
      expected = ModelPass(luma, uv, expected, spacing, c.sigmas, mask);
    }
    EXPECT_EQ(Denoised(luma, uv, c.sigmas, c.radius, mask, c.threads), expected) << &c - cases;
  }
}

TEST(DenoiseChroma, ExportedWorkersMakeUpTheSameFilter) {
  const TestPlane luma = Scene(140, 120);
  TestPlane mask = RandomPlane(35, 30, 1, 0, 9);
  const _VDGrayImage mask_record{35, 30, mask.data()};
  const Chroma uv{Scene(70, 60, 2), Scene(70, 60, 3)};
  int32_t tables[3][1024] = {};
  // Each channel's two tables lie end to end, the second from entry 512: sigmas 10 and 15 for
  // luma, 11 and 16 for u, 12 and 17 for v. This is the same step of 5 as in the model.
  for (int i = 0; i < 6; ++i) {
    std::ranges::copy(vdBuildRangeWeightLut(10 + i / 2 + i % 2 * 5).entries,
                      &tables[i / 2][i % 2 * 512]);
  }
  Chroma source = uv;
  for (const int spacing : {26, 8, 2}) {
    Chroma next{TestPlane(70, 60), TestPlane(70, 60)};
    // The record holds bare pointers, so the planes, tables and mask must outlive the call. The
    // first row is left out and is therefore 0.
    const _VDRangeDenoiseJob job{.spacing = spacing,
                                 .rowStep = 2,
                                 .src = luma.data(),
                                 .guide = luma.data(),
                                 .lumaWidth = 140,
                                 .endRow = 60,
                                 .rangeLut = tables[0],
                                 .chromaWidth = 70,
                                 .chromaHeight = 60,
                                 .uSrc = source[0].data(),
                                 .uDst = next[0].data(),
                                 .uGuide = uv[0].data(),
                                 .vSrc = source[1].data(),
                                 .vDst = next[1].data(),
                                 .vGuide = uv[1].data(),
                                 .uRangeLut = tables[1],
                                 .vRangeLut = tables[2],
                                 .weightMask = &mask_record};
    (spacing > 2 ? ::vdDenoiseChromaGridPass : ::vdDenoiseChromaFinalPass)(&job);
    source = next;
  }
  // The default radius has to stand for the spacings 26, 8 and 2 used above.
  EXPECT_EQ(source, Denoised(luma, uv, {.luma = 10, .v = 12, .u = 11}, {}, mask));
}

}  // namespace
}  // namespace vxcam::superphoto
