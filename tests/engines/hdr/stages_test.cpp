/*
 * Tests the stages of the HDR engine one by one, outside the engine: box filter, resizing,
 * blending kernels, ghost marks, histograms, aligner, merge map, deghosting and overlay. Where a
 * stage works in bands, in vectors or with several passes at once, its output is compared with a
 * plain walk, or with simpler calls made in turn, and must be equal to the byte. The remaining
 * tests use small scenes whose outcome can be worked out by hand.
 */
#include <atomic>
#include <numeric>

#include "engines/hdr/aligner.h"
#include "engines/hdr/box_filter.h"
#include "engines/hdr/deghost.h"
#include "engines/hdr/ghost_marks.h"
#include "engines/hdr/histogram.h"
#include "engines/hdr/kernels.h"
#include "engines/hdr/merge_map.h"
#include "engines/hdr/overlay.h"
#include "engines/hdr/resize.h"
#include "engines/hdr/strips.h"
#include "tests/engines/hdr/fixture.h"

namespace vxcam::hdr {
namespace {

using test::TestPlane;

TEST(HdrBoxFilter, IsTheTruncatedMeanOfTheClippedWindow) {
  const TestPlane source = test::RandomPlane(37, 23, 1, 200, 255);
  for (int size : {0, 3, 8, 31, 200}) {
    // The window is 2r + 1 on a side: size 0 gives a single pixel and leaves the plane as it is, 3
    // gives 5 by 5, and 200 gives 201, which covers the whole plane from any pixel.
    const int r = (size + 1) / 2;
    // At the borders the mean is taken over the pixels that exist, with no padding. The 1e-9 keeps
    // a mean that is a whole number from being cut to the one below by rounding in floating point.
    const TestPlane expected = TestPlane::Generate(37, 23, [&](int x, int y) {
      return test::Mean(source.view().Crop(
                 Intersect({x - r, y - r, 2 * r + 1, 2 * r + 1}, {0, 0, 37, 23}))) +
             1e-9;
    });
    OwnedPlane plane = OwnedPlane::CopyOf(SystemHeap(), source);
    ASSERT_EQ(HdrBoxFilter(SystemHeap(), plane, size, 1), kFbOk);
    EXPECT_EQ(TestPlane(plane.view()), expected) << size;
  }
  // The largest sums: on either side of the widest window whose column sums fit 16 bits, and of
  // the area up to which a reciprocal does the dividing.
  for (int size : {254, 256, 258, 298}) {
    // Size 256 makes a window of 257 rows, whose column sum is 257 * 255 = 65535, the largest
    // 16-bit value. Size 258 makes 259 rows and 66045, which would wrap. A white plane must stay
    // white, so a wrapped sum or a quotient that falls short shows at once.
    OwnedPlane white = OwnedPlane::Filled(SystemHeap(), 310, 310, 255);
    ASSERT_EQ(HdrBoxFilter(SystemHeap(), white, size, 1), kFbOk);
    EXPECT_EQ(TestPlane(white.view()), TestPlane(310, 310, 255)) << size;
  }
}

// Three passes are made in one sweep down each band, and must come out as three sweeps do: over
// bands, and with windows as tall as a band or the whole plane.
TEST(HdrBoxFilter, PassesMadeTogetherEqualPassesMadeInTurn) {
  const TestPlane source = test::RandomPlane(600, 480, 3);
  for (int size : {0, 3, 31, 150, 1000}) {
    OwnedPlane together = OwnedPlane::CopyOf(SystemHeap(), source);
    OwnedPlane in_turn = OwnedPlane::CopyOf(SystemHeap(), source);
    ASSERT_EQ(HdrBoxFilter(SystemHeap(), together, size, 3), kFbOk);
    // Every pass stores truncated bytes and the next one reads them, so the sweep that joins the
    // passes has to truncate in between as well.
    for (int pass = 0; pass < 3; ++pass)
      ASSERT_EQ(HdrBoxFilter(SystemHeap(), in_turn, size, 1), kFbOk);
    EXPECT_EQ(TestPlane(together.view()), TestPlane(in_turn.view())) << size;
  }
}

// Rows made as the bands reach them and handed out in pairs as the last pass makes them are the
// rows of the filtered plane: over bands, on a plane of an odd height, so that the last band ends
// on a single row, and with windows as tall as a band or the whole plane.
TEST(HdrBoxFilter, RowsMadeAndHandedOutEqualTheFilteredPlane) {
  const TestPlane source = test::RandomPlane(600, 481, 4);
  for (int size : {3, 31, 1000}) {
    OwnedPlane whole = OwnedPlane::CopyOf(SystemHeap(), source);
    ASSERT_EQ(HdrBoxFilter(SystemHeap(), whole, size, 3), kFbOk);
    TestPlane handed(600, 481, 0);
    // These are atomic because the callbacks may run for several bands at once. next_made needs no
    // such care, as each band has an element of its own.
    std::atomic<int> misplaced = 0, rows_handed = 0;
    int next_made[kBands] = {};
    const auto make = [&](int y, int band, uint8_t* row) {
      // Within a band rows must be asked for from the top down, and none twice.
      misplaced += y < next_made[band];
      next_made[band] = y + 1;
      std::copy_n(source.view().Row(y), 600, row);
    };
    const auto take = [&](FbRect rows, FbRect band_rows, int, ConstPlane filtered) {
      // A group starts on an even row, holds one or two rows, comes with as many filtered rows,
      // and stays within its band.
      misplaced += rows.y % 2 != 0 || rows.height > 2 || filtered.height != rows.height ||
                   rows.y < band_rows.y || Bottom(rows) > Bottom(band_rows);
      rows_handed += rows.height;
      for (int y = 0; y < rows.height; ++y)
        std::copy_n(filtered.Row(y), 600, handed.view().Row(rows.y + y));
    };
    ASSERT_EQ(HdrBoxFilterMadeRows(SystemHeap(), 600, 481, make, size, 3, 2, take), kFbOk);
    // The count of 481 together with the equality below shows that the groups cover the plane,
    // with no row left out and none handed out twice.
    EXPECT_EQ(std::pair(misplaced.load(), rows_handed.load()), std::pair(0, 481)) << size;
    EXPECT_EQ(handed, TestPlane(whole.view())) << size;
  }
}

TEST(HdrResize, StripsOfAMapEqualItsWholeEnlargement) {
  const TestPlane checker = TestPlane::FromRows({{0, 255}, {255, 0}});
  TestPlane large(32, 32);
  HdrResizePlane(checker, large);
  // Each map pixel spans 16 output pixels. At (8, 8) all four corners weigh the same, and 127.5
  // rounds to 128. At (15, 15) the weight is 240 / 256 in both directions, close to the far
  // corner's 0, which gives 30. From 16 on there is no further map pixel to mix with and the last
  // one is repeated, hence 0 at (31, 31).
  EXPECT_EQ(std::tuple(large.At(8, 8), large.At(15, 15), large.At(31, 8), large.At(31, 31)),
            std::tuple(128, 30, 128, 0));

  // Maps short enough that each row's columns are mixed first, and one that is not.
  for (auto [width, height] : {std::pair{7, 5}, {1030, 3}}) {
    const TestPlane map = test::RandomPlane(width, height, 2);
    for (int shift : {2, 4}) {
      TestPlane whole(width << shift, height << shift), pieced = whole;
      HdrResizePlane(map, whole);
      // Each strip is put where its rectangle says, so a strip with the wrong place or the wrong
      // weights leaves pieced different from whole.
      const auto keep = [&](FbRect strip, ConstPlane weights) {
        CopyPlane(weights, pieced.view().Crop(strip));
      };
      ASSERT_EQ(HdrRunBands(SystemHeap(), whole.view().bounds(), {map, shift}, keep), kFbOk);
      EXPECT_EQ(pieced, whole) << width << " by " << shift;
    }
  }
}

// The aligner's reduction, resampled in bands of rows, and a run of taps across a wide row.
TEST(HdrResize, ResamplesAPlaneAsAPlainWalkDoesInAnyBandsOfRows) {
  TestPlane source = test::RandomPlane(1100, 61, 4);
  // The first size reduces the plane and the second enlarges it, both by ratios that don't divide
  // evenly.
  for (auto [width, height] : {std::pair{480, 27}, {1500, 70}}) {
    const int sw = source.width(), sh = source.height();
    // Source positions are in 16.16 fixed point, and the step is truncated.
    const int64_t xstep = (int64_t{sw} << 16) / width, ystep = (int64_t{sh} << 16) / height;
    // Counts the output positions that still have a source sample after them. From 1100 to 1500
    // columns it gives 1499: column 1499 would start at source column 1099, the last one, and
    // column 1100 doesn't exist. The positions beyond the count repeat the last sample.
    const auto inner = [](int64_t to, int64_t from) {
      return std::min<int64_t>(((to << 16) / from * (from - 1) + 65535) >> 16, to);
    };
    const int64_t nx = inner(width, sw), ny = inner(height, sh);
    const TestPlane expected = TestPlane::Generate(width, height, [&](int x, int y) {
      const auto p = [&](int64_t column, int64_t row) { return int64_t{source.At(column, row)}; };
      // Whole part and upper 8 bits of the fraction. The lower 8 bits are dropped.
      const int64_t c = x < nx ? x * xstep >> 16 : sw - 1, fx = x < nx ? (x * xstep >> 8) & 255 : 0;
      // Beyond the last full row interpolation runs along the row alone, so a single 8-bit
      // rounding is left.
      if (y >= ny)
        return double((256 * p(c, sh - 1) +
                       fx * (p(std::min<int64_t>(c + 1, sw - 1), sh - 1) - p(c, sh - 1)) + 128) >>
                      8);
      const int64_t r = y * ystep >> 16, fy = (y * ystep >> 8) & 255;
      // The mix down the column keeps its 8 fraction bits. Rounding happens once, after the mix
      // across, where both fractions add up to the 16 bits shifted out.
      const auto column = [&](int64_t at) {
        return 256 * p(at, r) + fy * (p(at, r + 1) - p(at, r));
      };
      if (x >= nx) return double((column(sw - 1) + 128) >> 8);
      const int64_t left = column(c), right = column(c + 1);
      return double((256 * left + fx * (right - left) + 32768) >> 16);
    });
    TestPlane whole(width, height), banded(width, height);
    HdrResizePlane(source, whole);
    EXPECT_EQ(whole, expected) << width;
    // One of the bands is a single row. A row has to come out the same wherever its band begins,
    // so positions must be reckoned from the top of the plane.
    for (auto [first, end] : {std::pair{0, 5}, {5, 6}, {6, height}})
      HdrResizeRows(ChannelOf(source.view()), banded, first, end);
    EXPECT_EQ(banded, expected) << width;
  }
}

TEST(HdrResize, HalvesARampInEveryFormat) {
  for (GT_FMT format : std::span(kAcceptedFormats).first<10>()) {
    const OwnedImage small = Paint(format, 16, 8, [](int, int) { return 0; });
    // The last plane is cleared so that the chroma check below can't pass on what Paint had left
    // there.
    FillPlane(PlaneBytes(*small, PlaneCount(format) - 1), 0);
    ASSERT_EQ(HdrResize(*Paint(format, 32, 16, [](int x, int y) { return 4 * x + y; }), *small),
              kFbOk);
    // Output (11, 5) lies at source (22, 10), where the ramp is 4 * 22 + 10 = 98. The mean of the
    // 2 by 2 block there would be 100.5, so this is sampling and not averaging.
    EXPECT_EQ(Components(*small).LumaAt(11, 5), 98);
    EXPECT_EQ(Components(*small)[2].AtPixel(11, 5), IsRgb(format) ? 98 : 160);
  }
}

// Each plane, luma and both of the interleaved chroma's, against the rule's walk: enlargements
// by a little, whose long runs go in vectors but for their tails, and by more, whose runs are
// short.
TEST(HdrResize, FinalEnlargementMatchesAPlainWalk) {
  const auto walk = [](ConstPlane in, int x, int y, int width, int height) {
    // Positions add up in steps of 1/1024 that are truncated: from 80 to 82 columns the step is
    // 999, so column 1 has fx = 999 and column 2 has 1998 - 1024 = 974 in the next source column.
    // A sum of exactly 1024 isn't carried over. It stays as full weight on the following sample,
    // which gives the same level.
    int row = 0, fy = 0, column = 0, fx = 0;
    for (int i = 0; i < y; ++i)
      if ((fy += in.height * 1024 / height) > 1024) fy -= 1024, ++row;
    for (int i = 0; i < x; ++i)
      if ((fx += in.width * 1024 / width) > 1024) fx -= 1024, ++column;
    // The last column takes the following sample in full, whatever the truncated steps have added
    // up to. Rows have no such rule.
    if (x == width - 1) fx = 1024;
    const int p00 = in.At(column, row), p01 = in.ClampedAt(column + 1, row);
    const int p10 = in.ClampedAt(column, row + 1), p11 = in.ClampedAt(column + 1, row + 1);
    // Bilinear mixing written as differences from p00. With both fractions at 1024 the terms
    // cancel to 1024 * (p11 - p00), and the result is p11 exactly.
    const int step =
        fy * (p10 - p00) + fx * (p01 - p00) + (fx * fy >> 10) * (p00 - p01 - p10 + p11);
    return p00 + ((step + 512) >> 10);
  };
  for (auto [width, height] : {std::pair{80, 48}, {82, 50}, {104, 52}, {400, 48}}) {
    const OwnedImage source = Paint(kFbFormatYuv420, 80, 48, [](int x, int y) {
      return test::Random(x + 99 * y).Next() % 256;
    });
    // U and V get different seeds, so chroma written in the wrong order would fail.
    for (int i : {1, 2}) CopyPlane(test::RandomPlane(40, 24, 7 * i), PlaneBytes(*source, i));
    Picture out(width, height);
    HdrPlaneToInterleaved(*source, out.image());
    const ConstPlane chroma = test::ChromaOf(out);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        ASSERT_EQ(test::LumaOf(out).At(x, y), walk(LumaPlane(*source), x, y, width, height))
            << x << ", " << y << " of " << width;
        // The chroma planes have half as many rows and columns, so one walk over the luma covers
        // them in its first quarter.
        if (y >= height / 2 || x >= width / 2) continue;
        // NV21: V first.
        ASSERT_EQ(chroma.At(2 * x, y), walk(PlaneBytes(*source, 2), x, y, width / 2, height / 2))
            << x << ", " << y << " of " << width;
        ASSERT_EQ(chroma.At(2 * x + 1, y),
                  walk(PlaneBytes(*source, 1), x, y, width / 2, height / 2))
            << x << ", " << y << " of " << width;
      }
    }
  }
}

TEST(HdrKernels, FullWeightIsExactOnlyInTheDividingForms) {
  const TestPlane full(4, 2, 255);
  Curves curves;
  // With every curve flat at 200, the painted 10 and 50 drop out and what is left is the
  // weighting. 200 * 255 is 51000, which gives 200 when divided by 255 and 199 when shifted right
  // by 8.
  for (Curve& curve : curves) curve.fill(200);
  // In planar 4:2:2 and 4:4:4 U keeps the painted 100, so the kernel leaves their chroma alone. In
  // 4:2:0 and in the packed formats it is changed along with the luma.
  const struct {
    GT_FMT format;
    int luma, u;
  } cases[] = {{kFbFormatYuv420, 199, 199},
               {kFbFormatYuv422, 199, 100},
               {kFbFormatYuv444, 199, 100},
               {kFbFormatUyvy, 200, 200},
               {kFbFormatBgr, 200, 200}};
  for (const auto& [format, luma, u] : cases) {
    const OwnedImage image = Paint(format, 4, 2, [](int, int) { return 10; });
    HdrDeghostBand(*image, *Paint(format, 4, 2, [](int, int) { return 50; }), curves, full);
    EXPECT_EQ(Components(*image)[0].At(3, 1), luma);
    EXPECT_EQ(Components(*image)[1].AtPixel(3, 1), u);
  }
}

TEST(HdrKernels, LevelStretchIsItsRuleOverEveryRange) {
  for (int low = 0; low < 255; ++low) {
    for (int high = low + 1; high < 256; ++high) {
      // The slope is truncated, so level high needs its own branch: over a range of 7 the slope is
      // 2387382, and 7 times that shifts down to 254, not 255. low == high is outside the rule,
      // which would divide by zero.
      const int slope_q16 = 255 * 65536 / (high - low);
      Curve rule;
      for (int level = 0; level < 256; ++level)
        rule[level] = level < low ? 0 : level < high ? (level - low) * slope_q16 >> 16 : 255;
      ASSERT_EQ(LevelStretch(low, high).Table(), rule) << low << " to " << high;
    }
  }
}

// The tone merge's one sweep of planar luma, in vectors but for a row's tail, against the plain
// kernels through the stretches' tables.
TEST(HdrKernels, StretchAndBlendEqualsTheStretchesThenTheBlend) {
  const LevelStretch dark_stretch(3, 140), light_stretch(40, 251);
  // A width of 37 is no multiple of 8, so rows of that width end in a tail.
  for (int width : {8, 37, 64}) {
    const auto random = [width](uint32_t seed) {
      return [=](int x, int y) { return test::Random(seed + x + width * y).Next() % 256; };
    };
    const OwnedImage dark = Paint(kFbFormatYuv420, width, 6, random(1));
    const OwnedImage light = Paint(kFbFormatYuv420, width, 6, random(5000));
    const OwnedImage chroma_source = Paint(kFbFormatYuv420, width, 6, random(9000));
    CopyPlane(PlaneBytes(*chroma_source, 1), PlaneBytes(*dark, 1));
    const TestPlane weights = test::RandomPlane(width, 6, 7);
    // Copied before the joint sweep, which works in place and would spoil the input for the
    // separate steps.
    OwnedImage expected_dark, expected_light;
    ASSERT_EQ(expected_dark.Clone(SystemHeap(), *dark), kFbOk);
    ASSERT_EQ(expected_light.Clone(SystemHeap(), *light), kFbOk);

    HdrStretchAndBlend(*light, light_stretch, *dark, dark_stretch, weights);
    HdrApplyLumaLut(*expected_dark, dark_stretch.Table(), *expected_dark);
    HdrApplyLumaLut(*expected_light, light_stretch.Table(), *expected_light);
    HdrWeightedBlend(*expected_light, *expected_dark, weights);
    // The light frame is compared as well: the joint sweep has to leave it in the state that the
    // separate steps do.
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(TestPlane(PlaneBytes(*dark, i)), TestPlane(PlaneBytes(*expected_dark, i))) << width;
      EXPECT_EQ(TestPlane(PlaneBytes(*light, i)), TestPlane(PlaneBytes(*expected_light, i)))
          << width << ", plane " << i;
    }
  }
}

// The vectors of planar luma's marks against the plain walk, with each chunk's weights where the
// weight curve is full, where it is 0, on its slope, mixed, and just across either end of the
// slope, and with matches on either side of the threshold.
TEST(HdrGhostMarks, LumaRowInVectorsEqualsThePlainWalk) {
  const auto plain = [](std::span<const uint8_t> dark, std::span<const uint8_t> light,
                        const Curve& to_light, std::span<const uint8_t> weights) {
    const int width = int(dark.size());
    const auto row = [&](std::span<const uint8_t> samples) {
      return ChannelOf(Plane(const_cast<uint8_t*>(samples.data()), width, 1));
    };
    TestPlane marks(width, 1);
    HdrGhostBand<true>(row(dark), row(light), to_light, ConstPlane(weights.data(), width, 1),
                       marks.view());
    return marks;
  };
  // The weight curve, as the plain walk shows it where every pixel differs, and where it is flat.
  Curve weight_levels, white, strength;
  std::iota(weight_levels.begin(), weight_levels.end(), 0);
  white.fill(255);
  // Every level is mapped to 0 while the light frame is 255 throughout, so all 256 pixels differ
  // as far as they can. The weights count from 0 to 255, and the mark at x is therefore the
  // curve's value for weight x.
  const TestPlane curve = plain(weight_levels, white, Curve{}, weight_levels);
  std::copy_n(curve.view().Row(0), 256, strength.begin());
  // The curve is full for small weights and falls to 0 for large ones. The two scans stop at the
  // last weight that is full and at the first from which it is 0.
  int last_full = 0, first_none = 255;
  while (strength[last_full + 1] == 255) ++last_full;
  while (strength[first_none - 1] == 0) --first_none;
  // The slope must have at least two levels, or the third range below would be empty or a single
  // weight.
  ASSERT_LT(last_full + 1, first_none - 1);

  // The 36 chunks of 16 go through the six ranges six times, and the 7 pixels left over make a
  // tail.
  constexpr int kChunks = 36, kWidth = 16 * kChunks + 7;
  const std::pair<int, int> weight_ranges[] = {
      {0, last_full}, {first_none, 255},          {last_full + 1, first_none - 1},
      {0, 255},       {last_full, last_full + 1}, {first_none - 1, first_none}};
  Curve to_light;
  // 169, the brightest dark sample, maps to 253, so the curve's limit of 255 isn't reached.
  for (int level = 0; level < 256; ++level) to_light[level] = std::min(255, level * 3 / 2);
  std::array<uint8_t, kWidth> dark, light, weights, vectors;
  test::Random random(11);
  for (int x = 0; x < kWidth; ++x) {
    const auto [low, high] = weight_ranges[x / 16 % std::size(weight_ranges)];
    weights[x] = uint8_t(random.Between(low, high));
    dark[x] = uint8_t(random.Between(0, 169));
    // Up to 12 levels on either side of the mapped dark sample, so that some pixels match and
    // others don't.
    light[x] = uint8_t(std::clamp(to_light[dark[x]] + random.Between(-12, 12), 0, 255));
  }
  HdrMarkLumaRow(dark.data(), light.data(), to_light, weights.data(), vectors.data(), kWidth);
  EXPECT_EQ(TestPlane(ConstPlane(vectors.data(), kWidth, 1)),
            plain(dark, light, to_light, weights));
}

// A grid large enough to be counted in bands, against one walk over it.
TEST(HdrHistograms, CountedInBandsAsInOneWalk) {
  // The walk below takes 320 by 240 samples here. Column 1280 and row 960 exist but are skipped,
  // because a further whole step has to fit after a sample.
  constexpr int kWidth = 1282, kHeight = 962, kStep = 4;
  const OwnedImage image = Paint(kFbFormatYuv420, kWidth, kHeight, [](int x, int y) {
    return test::Random(x + kWidth * y).Next() % 256;
  });
  for (int i : {1, 2}) {
    // Paint leaves chroma flat, which would put all counts into one bin and hide a band that reads
    // the wrong place.
    CopyPlane(test::RandomPlane(kWidth / 2, kHeight / 2, uint32_t(i)), PlaneBytes(*image, i));
  }
  const auto walk = [](ConstPlane plane, int step) {
    Histogram counts = {};
    for (int y = 0; y + step < plane.height; y += step) {
      for (int x = 0; x + step < plane.width; x += step) ++counts[plane.At(x, y)];
    }
    return counts;
  };
  EXPECT_EQ(HdrLumaHistogram(*image).bins, walk(LumaPlane(*image), kStep));
  const auto chroma = HdrChromaHistograms(*image);
  // Half the step on planes of half the size: 641 by 481 again gives 320 by 240 samples.
  EXPECT_EQ(chroma[0], walk(PlaneBytes(*image, 1), kStep / 2));
  EXPECT_EQ(chroma[1], walk(PlaneBytes(*image, 2), kStep / 2));
}

TEST(HdrAligner, FindsShiftsLeavesFeaturelessFramesAloneAndForgetsOnReset) {
  TestPlane scene = test::TexturedPlane(1500, 700, 3), flat(640, 480, 90);
  const auto view = [&](int x, int y, int width) {
    return GrayImage(scene.view().Crop({x, y, width, 480}));
  };
  FbPoint shift;
  ASSERT_EQ(MeasureShift(SystemHeap(), GrayImage(flat), GrayImage(flat), &shift), kFbOk);
  EXPECT_EQ(shift, (FbPoint{0, 0}));
  for (int width : {640, 1280}) {
    // The shift is the second view's origin less the first's: 61 - 40 = 21 and 26 - 40 = -14.
    ASSERT_EQ(MeasureShift(SystemHeap(), view(40, 40, width), view(61, 26, width), &shift), kFbOk);
    EXPECT_NEAR(shift.x, 21, 1);
    EXPECT_NEAR(shift.y, -14, 1);
  }

  // A pan that accelerates beyond the search range can be followed.
  HdrAligner follower(SystemHeap(), HdrAligner::SearchCentre::kPreviousShift);
  // The moves are 50 and then 100. Each search begins at the previous shift, so the second has 50
  // more to find, not 100. The result is the move between the last two frames, not the 150 since
  // the first.
  for (int x : {0, 50, 150}) ASSERT_EQ(follower.HdrAlignerAddImage(view(x, 0, 640)), kFbOk);
  EXPECT_EQ(follower.HdrAlignerGetShift(), (FbPoint{100, 0}));
  // A frame of another size is refused, and the refusal also drops the old reference. The same
  // frame is therefore accepted on the next call, as a new start.
  EXPECT_EQ(follower.HdrAlignerAddImage(view(0, 0, 600)), kFbBadArgument);
  EXPECT_EQ(follower.HdrAlignerAddImage(view(0, 0, 600)), kFbOk);

  // After a reset the next frame is a new reference, whatever its size, and nothing has moved.
  ASSERT_EQ(follower.HdrAlignerAddImage(view(30, 0, 600)), kFbOk);
  EXPECT_NE(follower.HdrAlignerGetShift(), (FbPoint{0, 0}));
  follower.HdrAlignerReset();
  EXPECT_EQ(follower.HdrAlignerGetShift(), (FbPoint{0, 0}));
  ASSERT_EQ(follower.HdrAlignerAddImage(view(0, 0, 640)), kFbOk);
  ASSERT_EQ(follower.HdrAlignerAddImage(view(0, 0, 640)), kFbOk);
  EXPECT_EQ(follower.HdrAlignerGetShift(), (FbPoint{0, 0}));
}

TEST(HdrMergeMap, AFaceComesFromTheFrameThatExposesItBetter) {
  const HdrStageContext context = {SystemHeap(), 2};
  const OwnedImage light = Paint(kFbFormatYuv420, 640, 480, [](int, int) { return 192; });
  const FbRect face = {280, 200, 80, 80};
  // The light frame's hit is the same in each case, with the number -50. A hit in the dark frame
  // at the same place wins with an equal number and loses with a lower one. The last hit covers
  // just half of the face, and its higher number doesn't help it.
  const struct {
    HdrFaceHit in_dark;
    bool from_dark;
  } cases[] = {{{face, -50}, true}, {{face, -51}, false}, {{{320, 200, 80, 80}, 0}, false}};
  for (const auto& [in_dark, from_dark] : cases) {
    const OwnedPlane map = crtMergeMap(context, *light, {{in_dark}, 1}, {{{{face, -50}}}, 1});
    // Outside the face the map keeps the weight that the flat frame gives it.
    EXPECT_EQ(map.view().At(0, 0), 105);
    // The map has one weight for 4 by 4 pixels, so (80, 60) stands for pixel (320, 240), the
    // middle of the face. A face taken from the dark frame raises the weight above 105, and one
    // taken from the light frame lowers it.
    EXPECT_EQ(map.view().At(80, 60) > 105, from_dark);
    EXPECT_NE(map.view().At(80, 60), 105);
  }
}

TEST(HdrDeghost, WhatOnlyTheDarkFrameShowsTakesTheLightFramesContent) {
  HdrStageContext context = {SystemHeap(), 2};
  const auto scene = [](int gain) {
    return Paint(kFbFormatYuv420, 640, 480,
                 [=](int x, int y) { return gain * int(70 + 50 * Tartan(x, y)); });
  };
  // The dark scene is painted twice, since the deghosting writes into dark and an intact copy is
  // needed to compare with.
  const OwnedImage light = scene(2), dark = scene(1), undisturbed = scene(1);
  const FbRect square = CentredRect(*dark, 48, 48), inside = CentredRect(*dark, 24, 24);
  FillPlane(LumaPlane(*dark).Crop(square), 20);
  const double expected = test::Mean(LumaPlane(*undisturbed).Crop(inside));
  // Makes sure that the square really stands out, or the check after the deghosting would pass
  // without any work being done.
  ASSERT_LT(test::Mean(LumaPlane(*dark).Crop(inside)), expected - 50);

  const OwnedPlane weights = crtMergeMap(context, *light, {}, {});
  ASSERT_EQ(AlgDeghost(context, {*dark, HdrLumaHistogram(*dark)},
                       {*light, HdrLumaHistogram(*light)}, {weights.view(), 2}),
            kFbOk);
  // The light frame is twice as bright, so a mean near the undisturbed dark scene shows that its
  // content was brought to the dark frame's exposure and not just copied.
  EXPECT_NEAR(test::Mean(LumaPlane(*dark).Crop(inside)), expected, 10);
  const FbRect far = {0, 0, 200, 100};
  // Where the frames agree, not a single level may change.
  EXPECT_LE(test::MaxDifference(LumaPlane(*dark).Crop(far), LumaPlane(*undisturbed).Crop(far)), 0);
}

TEST(HdrOverlay, OneThreadGivesTheSameBytes) {
  // Both images have the same content. Two are needed because the overlay writes its output over
  // its input.
  const OwnedImage first = HalfDark(kFbFormatYuv420, 96, 72, 1),
                   second = HalfDark(kFbFormatYuv420, 96, 72, 1);
  HdrStageContext context = {SystemHeap(), 2};
  ASSERT_EQ(AlgOverlay(context, *first, {true, 3}, *first), kFbOk);
  context.overlay_on_one_thread = true;
  ASSERT_EQ(AlgOverlay(context, *second, {true, 3}, *second), kFbOk);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(test::MaxDifference(PlaneBytes(*first, i), PlaneBytes(*second, i)), 0);
}

}  // namespace
}  // namespace vxcam::hdr
