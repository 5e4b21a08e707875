// The luma range denoiser and its workers.
#include <cmath>

#include "engines/superphoto/denoise/luma_mean.h"
#include "engines/superphoto/denoise/range_denoise.h"
#include "tests/engines/superphoto/denoise/noisy.h"
#include "tests/support/fault_injection.h"
#include "vxcam/superphoto_denoise.h"

namespace vxcam::superphoto {
namespace {

using namespace test;

// Filters its own copy in place, as image is both source and destination. With no fault injected
// the call has to succeed, so a false return fails the test that asked for it.
TestPlane Denoised(TestPlane image, float strength, LumaMode mode = LumaMode::kPlain,
                   ConstPlane mask = {}, float detail = 0, int threads = 1) {
  TestPlane work(GridExtent(image.width()), GridExtent(image.height())), tmp = work;
  EXPECT_TRUE(vdDenoiseLuma(image, image, work, tmp, strength, mode, threads, mask, detail));
  return image;
}

// Width and height come from the guide, not the destination, so a padded destination works once
// its padding is set. The job keeps pointers to the planes and to the weights' entries: all of
// them must be named objects that outlive it.
_VDRangeDenoiseJob JobFor(const TestPlane& source, const TestPlane& guide, TestPlane& destination,
                          int spacing, const RangeWeights& weights) {
  return {.spacing = spacing,
          .rowStep = 2,
          .width = guide.width(),
          .height = guide.height(),
          .src = source.data(),
          .dst = destination.data(),
          .guide = guide.data(),
          .gridInput = spacing < 16,
          .endRow = guide.height(),
          .rangeLut = weights.entries.data()};
}

// The grid after the three sampling passes, by the exported workers. Its other pixels are junk.
TestPlane SampledGrid(const TestPlane& image, std::array<int, 3> sigmas) {
  TestPlane grid = image;
  for (int i = 0; i < 3; ++i) {
    const RangeWeights weights = vdBuildRangeWeightLut(sigmas[i]);
    // The seed changes with each pass. If a later pass read a pixel off the grid, the junk would
    // reach the result and the comparison with the model would fail.
    TestPlane next = RandomPlane(image.width(), image.height(), i);
    // Spacings are 16, 8 and 4. By the rule in JobFor the first pass reads the whole picture and
    // the other two read a grid.
    const _VDRangeDenoiseJob job = JobFor(grid, image, next, 16 >> i, weights);
    ::vdDenoiseLumaSamplePass(&job);
    grid = next;
  }
  return grid;
}

// The last pass, written out pixel by pixel.
struct FinalPassModel {
  // The block's corner is scaled by the width ratio in both directions, so four pixels share one
  // mask byte. With 531 columns over 20, x = 530 gives 19.96, hence column 19; ClampedAt catches
  // what lies beyond the mask.
  int MaskAt(int x, int y) const {
    const float q = 1 / (float(guide.width) / float(mask.width));
    return mask.ClampedAt(int(float(x & ~1) * q), int(float(y & ~1) * q));
  }

  // The tolerance is measured from the pixel itself, while the five taps come from the block's
  // corner and its neighbours two away. Near a border a tap falls back to the corner; a margin
  // widens that zone, so with margin 2 the left tap falls back for corners below column 4.
  float Mean(int x, int y, int own, int margin_x, int margin_y) const {
    const int cx = x & ~1, cy = y & ~1, o = guide.At(x, y);
    int sum = own * o, total = own;
    for (const int g : {grid.At(cx, cy), grid.At(cx >= 2 + margin_x ? cx - 2 : cx, cy),
                        grid.At(cx < guide.width - 2 - margin_x ? cx + 2 : cx, cy),
                        grid.At(cx, cy >= 2 + margin_y ? cy - 2 : cy),
                        grid.At(cx, cy < guide.height - 2 - margin_y ? cy + 2 : cy)}) {
      // The lift goes to every tap except one that is 255 above the pixel, which takes a white tap
      // on a black pixel.
      const int weight = weights[g - o] + (g - o < 255 ? lift : 0);
      sum += weight * g;
      total += weight;
    }
    // With an own weight of 0 and no tap in range the total is 0, and the pixel keeps its value.
    return total ? float(sum) / float(total) : float(o);
  }

  int Plain(int x, int y, int margin_y = 0) const {
    // A higher mask byte lowers the pixel's own weight and so smooths more: 200 becomes 201 for
    // byte 0, 101 for byte 2 and 19 for byte 20. Without a mask the weight is taken as it is, with
    // no 1 added.
    const int own = mask ? 2 * own_weight / (MaskAt(x, y) + 2) + 1 : own_weight;
    return int(Mean(x, y, own, 0, margin_y) + 0.5f);
  }

  int Detailed(int x, int y, float k) const {
    // Directions are up, down, left and right. Within four pixels of the top, bottom or left the
    // tap falls back to the pixel's own row or column. At the right it turns inward instead, d = 1
    // reading three to the left and d = 4 the pixel itself.
    const auto tap = [&](int px, int direction, int d) -> int {
      const int cx = x & ~1, cy = y & ~1;
      if (direction == 0) return guide.At(px, cy <= 3 ? y : y - d);
      if (direction == 1) return guide.At(px, cy >= guide.height - 4 ? y : y + d);
      if (direction == 2) return guide.At(cx < 4 ? px : px - d, y);
      return guide.At(cx >= guide.width - 4 ? px - (4 - d) : px + d, y);
    };
    // Compares the opposite sides of a pixel, nearer taps weighing more: 4, 3, 2, 1. With k = 2 a
    // flat area gives 0.2, a difference of 250 gives 0.5, and from 400 on it stays at 0.8.
    const auto gain = [&](int px, int direction) {
      int g = 0;
      for (int d = 1; d <= 4; ++d)
        g += (5 - d) * (tap(px, direction, d) - tap(px, direction + 1, d));
      return std::clamp(float(std::min(std::abs(g), 400)) * (0.1f * k * 0.01f), 0.1f * k,
                        0.1f * k + k);
    };
    // Each side takes away 4 + 2 + 2 + 1 = 9 parts, 36 in all, so a flat area has no detail. The
    // later factor is 1/72: a lone pixel 10 above its surroundings has 360, which adds 5 times the
    // gain.
    int detail = 36 * guide.At(x, y), lo = 255, hi = 0;
    for (int i = 0; i < 4; ++i) {
      detail -= 4 * tap(x, i, 1) + 2 * tap(x, i, 2) + 2 * tap(x, i, 3) + tap(x, i, 4);
      lo = std::min(lo, (3 * tap(x, i, 1) + tap(x, i, 2)) >> 2);
      hi = std::max(hi, (3 * tap(x, i, 1) + tap(x, i, 2)) >> 2);
    }
    const int m = MaskAt(x, y);
    // The divisor never falls below 2, so mask bytes 0 and 1 both turn 467 into 468; byte 2 gives
    // 934 / 2.64 + 1, cut to 354.
    const int own = int(2.0f * float(own_weight) / float(std::max(0.66 * (m + 2), 2.0)) + 1);
    // The share of detail falls as the mask rises: 1 at byte 0, 0.2 at byte 8, about 0 at 10.
    // Above that it is negative and the detail is taken away instead of added.
    const float km = 0.2f + 0.1f * float(8 - m);
    // On even rows both pixels of a block use the vertical gain of the left one; on odd rows each
    // has its own. The horizontal gain is always the pixel's own.
    const float a = km * gain(y % 2 ? x : x & ~1, 0) + km * gain(x, 2);
    const float v = (Mean(x, y, own, 2, 2) + 0.5f) + float(detail) * 0.013888889f * a;
    // The inner clamp limits overshoot to the neighbours' range, slightly widened: with k = 2,
    // levels of 100 all round allow 88 to 103. The outer one is needed because the widened top can
    // pass 255.
    return int(
        std::clamp(std::clamp(v, lo * (0.9f - 0.01f * k), hi * (1.01f + 0.01f * k)), 0.f, 255.f));
  }

  // Views, not copies: the picture and the grid must stay alive and unchanged while the model is
  // in use.
  ConstPlane guide, grid;
  RangeWeights weights;
  int lift, own_weight;
  ConstPlane mask;
};

TEST(RangeWeights, HaveTheirWorkedValues) {
  const RangeWeights eight = vdBuildRangeWeightLut(8);
  // The tables are indexed by signed difference, so negative entries are checked too.
  const std::pair<int, int> expected[] = {{0, 64}, {1, 63},  {-2, 61},  {4, 56},
                                          {8, 41}, {16, 25}, {-32, 11}, {64, 0}};
  for (const auto& [difference, weight] : expected) EXPECT_EQ(eight[difference], weight);
  EXPECT_EQ(vdBuildRangeWeightLut(0)[0], 64);

  EXPECT_EQ(LevelWeights(2)[7], 56);
  EXPECT_EQ(LevelWeights(-1)[-7], 198);
  // Each pair is a level and the first difference with no weight left. Higher levels reach
  // further, and 9 is accepted as well, as is -1 above.
  for (const auto& [level, zero] : {std::pair{2, 29}, {3, 46}, {4, 72}, {5, 101}, {9, 126}}) {
    EXPECT_GT(LevelWeights(level)[zero - 1], 0);
    EXPECT_EQ(LevelWeights(level)[zero], 0);
  }
}

TEST(LumaTally, RoundsExactlyOnBothSidesOfEveryHalf) {
  for (int weight = 1; weight <= LumaTally::kMaxWeight; ++weight) {
    const int most = 255 * std::min(weight, kCrossPoints * kMaxSampleWeight);
    for (int whole = -most / weight + 1; whole <= most / weight; ++whole) {
      // The smallest sum that rounds to whole, with halves going up: for weight 4 and whole 1 it
      // is 2, a half, and 1 has to give 0. For whole -1 it is -6, as -1.5 also rounds up.
      const int first = whole * weight - weight / 2;
      ASSERT_EQ(LumaTally(first, weight).Correction(), whole) << weight;
      ASSERT_EQ(LumaTally(first - 1, weight).Correction(), whole - 1) << weight;
    }
  }
}

TEST(DenoiseLuma, LowersNoiseByItsStrengthAndKeepsAnEdge) {
  const TestPlane noisy = NoisyHalves(256);
  // A strength of zero, below zero or NaN leaves the picture as it is, and one above 10 acts as
  // 10.
  for (const float none : {0.0f, -3.0f, NAN}) EXPECT_EQ(Denoised(noisy, none), noisy);
  EXPECT_EQ(Denoised(noisy, 99), Denoised(noisy, 10));
  EXPECT_NEAR(NoiseLeft(Denoised(noisy, 2)), 0.75, 0.03);
  const TestPlane strong = Denoised(noisy, 6);
  EXPECT_NEAR(NoiseLeft(strong), 0.31, 0.03);
  EXPECT_GT(Step(strong), 105);
  const FbRect flat{0, 0, 100, 256};
  EXPECT_NEAR(Mean(strong.view().Crop(flat)), Mean(noisy.view().Crop(flat)), 0.5);
}

TEST(DenoiseLuma, SamplesAroundEachPointAndInwardAtTheEdges) {
  // With equal weights on a ramp of two levels a pixel, the result shows where the samples lay.
  const RangeWeights equal = RangeWeights::Of([](int) { return 100; });
  for (const bool across : {true, false}) {
    for (const int spacing : {16, 8}) {
      const int reach = 3 * spacing / 2;
      const TestPlane ramp =
          TestPlane::Generate(120, 120, [=](int x, int y) { return 2 * (across ? x : y); });
      // The fill of 7 shows that a sampling pass writes no pixel in an odd column or row.
      TestPlane result(120, 120, 7);
      const _VDRangeDenoiseJob job = JobFor(ramp, ramp, result, spacing, equal);
      ::vdDenoiseLumaSamplePass(&job);
      for (int along = 0; along < 120; along += 2) {
        const int inward = along < reach ? 1 : along >= 120 - reach ? -1 : 0;
        for (int other = 0; other < 120; other += 2) {
          const int x = across ? along : other, y = across ? other : along;
          // Near an edge the samples lean inward by about 0.4 spacings, which is 0.8 levels per
          // unit of spacing on this ramp: at spacing 16 the mean moves 12.8 levels, give or take
          // 7.4.
          ASSERT_NEAR(result.At(x, y), 2 * along + inward * 0.8 * spacing, 0.4 * spacing + 1);
          ASSERT_EQ(result.At(x + 1, y), 7);
          ASSERT_EQ(result.At(x, y + 1), 7);
        }
      }
    }
  }
}

TEST(DenoiseLuma, EndsWithTheModelsFinalPass) {
  const struct {
    LumaMode mode;
    float strength, detail;
    bool masked;
    std::array<int, 3> sigmas;
    // Written out by hand instead of computed, so the table pins how strength and mode turn into
    // the final pass's settings.
    int final_sigma, lift, own_weight;
  } cases[] = {
      {LumaMode::kPlain, 4.5f, 0, false, {8, 8, 8}, 16, 0, 250},
      {LumaMode::kPlain, 0.001f, 0, false, {8, 8, 8}, 16, 0, 0},
      {LumaMode::kPlain, 5, 0, true, {8, 8, 8}, 16, 0, 200},
      {LumaMode::kPlain, 1, 0, true, {8, 8, 8}, 16, 0, 1800},
      {LumaMode::kPlain, 10, 0, false, {8, 8, 8}, 16, 10, 1},
      {LumaMode::kScaled, 0, 0, false, {1, 1, 1}, 1, 5, 150},
      {LumaMode(7), 7, 0, true, {5, 5, 11}, 16, 5, 40},
      {LumaMode::kGamma, 6, 50, true, {8, 8, 8}, 16, 10, 133},
      {LumaMode::kPlain, 3, 2, false, {8, 8, 8}, 16, 0, 467},
      {LumaMode::kPlain, 3, 2, true, {8, 8, 8}, 16, 0, 467},
  };
  const TestPlane mask = RandomPlane(20, 9, 3, 0, 20);  // too short, at a ratio that is not whole
  for (const auto& c : cases) {
    // Detail counts in plain mode alone, so the gamma case with detail 50 expects the plain pass.
    // Gamma mode also ignores its mask, hence the empty one in the model.
    const bool detailed = c.mode == LumaMode::kPlain && c.detail > 0;
    // The detailed model needs even sizes: with 530 columns its furthest tap to the right is 525 +
    // 4 = 529, the last column, but with 531 it would be 527 + 4, one past the end.
    TestPlane image = detailed ? Scene(530, 54) : Scene(531, 53);
    FillPlane(image.view().Crop({60, 0, 60, 50}), 255);
    // A black pixel inside a white patch makes the difference of 255 that gets no lift, and a
    // total of 0 where the own weight is 0. Its odd coordinates keep it off the grid, so the taps
    // around it stay white.
    image.At(91, 25) = 0;
    const TestPlane grid = SampledGrid(image, c.sigmas);
    const ConstPlane given = c.masked ? mask.view() : ConstPlane();
    const FinalPassModel model{
        image,  grid,         vdBuildRangeWeightLut(c.final_sigma),
        c.lift, c.own_weight, c.mode == LumaMode::kGamma ? ConstPlane() : given};
    const TestPlane expected =
        TestPlane::Generate(image.width(), image.height(), [&](int x, int y) {
          return detailed && c.masked ? model.Detailed(x, y, c.detail)
                                      : model.Plain(x, y, detailed ? 2 : 0);
        });
    EXPECT_EQ(MaxDifference(Denoised(image, c.strength, c.mode, given, c.detail), expected), 0)
        << &c - cases;
  }
}

TEST(DenoiseLuma, ExportedFinalPassesWriteTheirBandOfAPaddedPlane) {
  const TestPlane image = Scene(50, 40), grid = SampledGrid(image, {8, 8, 8});
  TestPlane mask = RandomPlane(25, 20, 1, 0, 5);
  const _VDGrayImage mask_record{25, 20, mask.data()};
  const RangeWeights weights = vdBuildRangeWeightLut(16);
  const std::tuple<void (*)(const _VDRangeDenoiseJob*), LumaMode, float> passes[] = {
      {::vdDenoiseLumaFinalPass, LumaMode::kPlain, 0},
      {::vdDenoiseLumaFinalPassGamma, LumaMode::kGamma, 1},
      {::vdDenoiseLumaFinalPassDetail, LumaMode::kPlain, 1}};
  for (const auto& [pass, mode, detail] : passes) {
    TestPlane padded(53, 40, 7), expected = padded;
    // Neither a null job nor one with spacing 0 may write anything.
    _VDRangeDenoiseJob job = JobFor(grid, image, padded, 0, weights);
    pass(nullptr);
    pass(&job);
    EXPECT_EQ(padded, expected);

    job.spacing = 2, job.firstRow = 10, job.endRow = 30, job.dstPad = 3, job.centreStrength = 4;
    job.weightMode = int(mode), job.weightMask = &mask_record, job.detailGain = detail;
    pass(&job);
    // Rows 10 to 29 without the three padding columns. Everything outside must still hold 7.
    const FbRect band{0, 10, 50, 20};
    CopyPlane(Denoised(image, 4, mode, mask, detail).view().Crop(band), expected.view().Crop(band));
    EXPECT_EQ(padded, expected);
  }
}

TEST(DenoiseLuma, GammaDarkensTheMidTones) {
  // Strength 0 is no identity here, unlike in plain mode: the mid tones still fall by 9.
  EXPECT_EQ(Denoised(TestPlane::FromRows({{64, 128, 255}}), 0, LumaMode::kGamma),
            TestPlane::FromRows({{55, 119, 255}}));
}

TEST(DenoiseLuma, GivesTheSameBytesForAnySizeAndThreadCount) {
  for (const auto& [width, height] :
       {std::pair{1, 1}, {2, 7}, {7, 2}, {34, 34}, {322, 242}, {4402, 11}}) {
    const TestPlane image = Noisy(TestPlane(width, height, 90), 6);
    const TestPlane mask = RandomPlane(width / 4 + 1, height / 4 + 1, 2, 0, 5);
    EXPECT_EQ(Denoised(TestPlane(width, height, 90), 10), TestPlane(width, height, 90));
    for (const float detail : {0, 1}) {
      // The run on one thread is the reference; three threads without the pool and four with it
      // must give the same bytes.
      const TestPlane expected = Denoised(image, 7, LumaMode::kPlain, mask, detail);
      EXPECT_EQ(Denoised(image, 7, LumaMode::kPlain, mask, detail, 3), expected);
      const ScopedThreadPool pool(4);
      EXPECT_EQ(Denoised(image, 7, LumaMode::kPlain, mask, detail, 4), expected);
    }
  }
  // Pins the exact bytes, so any change of rounding shows up here.
  EXPECT_EQ(Checksum(Denoised(Scene(160, 120), 6)), 1072692354u);
}

TEST(DenoiseLuma, ReportsThatDetailInPlaceFoundNoMemory) {
  TestPlane image = Scene(20, 20), work = image, tmp = image;
  const TestPlane original = image;
  // Set up after all the planes, so that the test's own allocations don't meet the fault. The
  // picture must come back untouched along with the false.
  const ScopedFault fault(Fault::kAllocation, 0);
  EXPECT_FALSE(vdDenoiseLuma(image, image, work, tmp, 5, LumaMode::kPlain, 1, original, 1));
  EXPECT_EQ(image, original);
}

}  // namespace
}  // namespace vxcam::superphoto
