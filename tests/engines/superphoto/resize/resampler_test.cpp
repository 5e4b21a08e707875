// The filtered resampler: its tables, its passes and its entry points.
#include <array>
#include <numeric>

#include "tests/engines/superphoto/runtime/record.h"
#include "tests/support/fault_injection.h"
#include "tests/support/measure.h"
#include "tests/support/scenes.h"
#include "vxcam/superphoto_resampler.h"

namespace vxcam::test {
namespace {

using Ints = std::vector<int>;

// Owns one resample table for the length of a test. The constructor creates it and converts its
// weights, and the destructor releases whatever record points to by then, so a test may have
// record replaced through its address.
struct Table {
  // With fixed weights, for a source of width x height.
  Table(decltype(vdCreateCubicTable) create, double scale, int width, int height) {
    // When shrinking, the table is asked for as many outputs as the source has samples. At scale
    // 0.5 and width 16 that is 16 columns, of which only the first 8 get weights.
    const double growth = std::max(scale, 1.0);
    EXPECT_EQ(create(scale, int(width * growth), int(height * growth), width, height, &record), 0);
    EXPECT_EQ(vdConvertWeightsToFixed(record), 0);
  }
  ~Table() { vdReleaseResampleTable(&record); }

  // The first index, then the fixed weights.
  Ints Entry(int i) const {
    // The weights of all columns lie in one flat array, taps to a column, so column i starts at i
    // * taps.
    Ints entry = {record->firstX[i]};
    for (int k = 0; k < record->taps; ++k)
      entry.push_back(record->fixedWeightsX[i * record->taps + k]);
    return entry;
  }

  _VDResampleTable* record = nullptr;
};

// The image points into the plane and copies nothing, so the plane must outlive it and be a
// multiple of three bytes wide.
_VDRGBImage Rgb(TestPlane& bytes) {
  return {bytes.width() / 3, bytes.height(), 0, 0, bytes.data()};
}

// Channel c holds the plane plus c.
TestPlane Tripled(ConstPlane gray) {
  // The offsets make swapped channels visible. They need headroom: a gray value above 253 would
  // not fit a byte in the last channel.
  return TestPlane::Generate(3 * gray.width, gray.height,
                             [&](int i, int y) { return gray.At(i / 3, y) + i % 3; });
}

TEST(ResampleTable, WorkedWeights) {
  const Table shrink(vdCreateTriangleTable, 0.5, 8, 8);
  // A weight of one is 4096. Column 0 is centred at 0.5, and the tap left of the source is
  // dropped: the rest stand 3:3:1, and 4096 * 3 / 7 truncates to 1755. At the other edge, column 3
  // reaches for source column 8, whose 512 is added to the 1536 of column 7.
  EXPECT_EQ(shrink.Entry(0), (Ints{0, 1755, 1755, 585, 0}));
  EXPECT_EQ(shrink.Entry(2), (Ints{3, 512, 1536, 1536, 512}));
  EXPECT_EQ(shrink.Entry(3), (Ints{4, 0, 512, 1536, 2048}));

  const Table enlarge(vdCreateTriangleTable, 2, 4, 4);
  EXPECT_EQ(enlarge.Entry(0), (Ints{0, 4096, 0}));
  // Output 3 lies at 3.5 / 2 - 0.5 = 1.25, so columns 1 and 2 share 4096 as 3:1. Output 7 lies at
  // 3.25, past the last sample, which then takes the whole weight.
  EXPECT_EQ(enlarge.Entry(3), (Ints{1, 3072, 1024}));
  EXPECT_EQ(enlarge.Entry(7), (Ints{2, 0, 4096}));

  const Table cubic(vdCreateCubicTable, 0.5, 16, 16);
  EXPECT_EQ(cubic.Entry(3), (Ints{3, -48, -144, 464, 1776, 1776, 464, -144, -48}));
  // Column 8 is the first beyond the eight that half of 16 fills: its start and its eight weights
  // stay zero.
  EXPECT_EQ(cubic.Entry(8), Ints(9, 0));
  EXPECT_EQ(Table(vdCreateLanczosTable, 1, 12, 12).Entry(5), (Ints{2, 0, 0, 0, 4096, 0, 0}));
}

TEST(ResampleTable, WeightsFoldIntoTheSourceAndSumToOne) {
  for (const auto compute :
       {vdComputeTriangleWeights, vdComputeCubicWeights, vdComputeLanczosWeights}) {
    double weights[7][9];
    int32_t first[7];
    compute(weights[0], first, 7, 9, 10, 0.7);
    for (int i = 0; i < 7; ++i) {
      // Nine taps in a source of ten samples can start only at 0 or 1 without reading past the
      // end.
      EXPECT_TRUE(first[i] == 0 || first[i] == 1);
      EXPECT_NEAR(std::accumulate(weights[i], weights[i] + 9, 0.0), 1, 1e-12);
    }
  }
}

TEST(ResampleTable, FailuresAreReportedAndLeakNothing) {
  Table table(vdCreateCubicTable, 0.5, 16, 16);
  // Seven rows are fewer than the eight taps of a cubic at half size. The refusal also clears the
  // pointer, which held a valid table until now.
  EXPECT_EQ(vdCreateCubicTable(0.5, 16, 7, 16, 7, &table.record), VD_RESAMPLE_REFUSED);
  EXPECT_EQ(table.record, nullptr);
  const TestPlane source(16, 16, 9);
  TestPlane out(8, 8);
  EXPECT_EQ(vdResampleGray(Record(TestPlane(16, 11)), Record(out), 7), VD_RESAMPLE_OK);
  EXPECT_EQ(vdResampleGray(Record(TestPlane(16, 5)), Record(out), 7), VD_RESAMPLE_REFUSED);

  // Each round lets a later allocation fail, and the loop ends with the first round that has none
  // left to strike. So every allocation along this chain of calls fails once.
  for (int nth = 0;; ++nth) {
    const ScopedFault fault(Fault::kAllocation, nth);
    // The same pointer goes in round after round with no release between, so creation also meets
    // tables left by earlier rounds, converted or not.
    int status = vdCreateCubicTable(0.5, 16, 16, 16, 16, &table.record);
    if (!status) status = vdConvertWeightsToFixed(table.record);
    // The second conversion meets a table that already has its fixed weights, and must succeed as
    // well.
    if (!status) status = vdConvertWeightsToFixed(table.record);
    if (!status) status = vdResampleGray(Record(source), Record(out), 2);
    if (!status) status = vdResampleGrayRect(Record(source), Record(out), table.record, 8, nullptr);
    EXPECT_EQ(status, fault.struck() ? VD_RESAMPLE_NO_MEMORY : VD_RESAMPLE_OK);
    if (!fault.struck()) break;
  }
}

TEST(ResamplePass, DoublesRoundAndFixedWeightsTruncate) {
  const int32_t first[7] = {};
  // The source is a single sample of 1 and each output has one tap, so every weight is itself the
  // sum to be rounded and clamped.
  const double sums[] = {-0.5, -0.49, 0.49, 0.5, 254.49, 254.5, 300};
  TestPlane out(7, 1);
  vdResampleHorizontalGrayRect(sums, first, 1, Record(TestPlane(1, 1, 1)), Record(out), nullptr);
  EXPECT_EQ(out, TestPlane::FromRows({{0, 0, 0, 1, 254, 255, 255}}));

  // With 255 as input, 4095 gives 254.9 and truncates to 254, -9 clamps to 0, and 5000 gives 311
  // and clamps to 255.
  const int32_t fixed[] = {4095, -9, 5000}, own[] = {0, 1, 2};
  TestPlane row(3, 1, 255), column(1, 3, 255);
  vdResampleHorizontalGrayFixedInPlace(fixed, own, 1, Record(row), 3);
  vdResampleVerticalGrayFixedInPlace(fixed, own, 1, Record(column), nullptr);
  EXPECT_EQ(row, TestPlane::FromRows({{254, 0, 255}}));
  EXPECT_EQ(column, TestPlane::FromRows({{254}, {0}, {255}}));
}

TEST(ResamplePass, InPlaceOutputsAreStoredOneStepLate) {
  const double doubling[] = {2, 2, 2};
  // Vertical passes take byte offsets, not row numbers: 600 is the start of row 2 in a plane 300
  // wide.
  const int32_t from_first[3] = {}, from_last[] = {600, 600, 600};
  const auto rows = [](int a, int b, int c) {
    return TestPlane::Generate(300, 3, [&](int, int y) { return std::array{a, b, c}[y]; });
  };
  TestPlane down = rows(1, 9, 9), up = rows(9, 9, 1), gray = TestPlane::FromRows({{1, 9, 9, 9}});
  // Each output reads row 0. Row 1 still sees the old 1 and gives 2, because the first result is
  // held back for a step; row 2 sees the stored 2 and gives 4. The upward pass mirrors this from
  // the last row.
  vdResampleVerticalGrayInPlace(doubling, from_first, 1, Record(down), nullptr);
  vdResampleVerticalGrayInPlaceUp(doubling, from_last, 1, Record(up), nullptr);
  EXPECT_EQ(down, rows(2, 2, 4));
  EXPECT_EQ(up, rows(4, 2, 2));

  TestPlane colour = Tripled(gray);
  _VDRGBImage image = Rgb(colour);
  vdResampleHorizontalGrayInPlace(doubling, from_first, 1, Record(gray), 3);
  vdResampleHorizontalRGBInPlace(doubling, from_first, 1, &image, 3);
  EXPECT_EQ(gray, TestPlane::FromRows({{2, 2, 4, 9}}));
  EXPECT_EQ(colour, TestPlane::FromRows({{2, 4, 6, 2, 4, 6, 4, 8, 12, 9, 10, 11}}));
}

TEST(ResamplePass, ColumnsKeepEachImagesPitch) {
  const double mean[] = {0.5, 0.5};
  // The offset of row 1 in a source six bytes wide, while the outputs are three wide. Rows 1 and 2
  // average to x + 15 only if the second tap steps by the source's pitch.
  const int32_t second_row = 6;
  TestPlane source = TestPlane::Generate(6, 3, [](int x, int y) { return x + 10 * y; });
  TestPlane gray(3, 1), colour(3, 1);
  _VDRGBImage from = Rgb(source), to = Rgb(colour);
  vdResampleVerticalGray(mean, &second_row, 2, Record(source), Record(gray));
  vdResampleVerticalRGB(mean, &second_row, 2, &from, &to);
  EXPECT_EQ(gray, TestPlane::FromRows({{15, 16, 17}}));
  EXPECT_EQ(colour, gray);
}

TEST(Resampler, RampsKeepTheirCentresAtAnySize) {
  const auto ramp = [](int width, int height) {
    // Values depend on the relative position alone and stay between 20 and 221, so any size shows
    // the same ramp and nothing clamps.
    return TestPlane::Generate(width, height, [&](int x, int y) {
      return 20.5 + 120 * (x + 0.5) / width + 80 * (y + 0.5) / height;
    });
  };
  for (const int mode : {1, 2, 7}) {
    for (const auto& [width, height] : {std::pair{60, 40}, {30, 19}, {90, 25}, {35, 100}}) {
      TestPlane out(width, height), source = Tripled(ramp(60, 40)), colour(3 * width, height);
      _VDRGBImage from = Rgb(source), to = Rgb(colour);
      ASSERT_EQ(vdResampleGray(Record(ramp(60, 40)), Record(out), mode), 0);
      ASSERT_EQ(vdResampleRGB(&from, &to, mode), 0);
      // Width 60 is the unchanged size, where the ramp must come back exactly.
      EXPECT_LE(MaxDifference(out, ramp(width, height)), width == 60 ? 0 : 2) << mode;
      EXPECT_LE(MaxDifference(colour, Tripled(out)), 1) << mode;
    }
  }
}

TEST(Resampler, StandaloneTriangleNarrowsToOneTap) {
  const TestPlane original = RandomPlane(8, 6, 1);
  TestPlane source = original, doubled(16, 12), halved(4, 3), expected(4, 3);
  ASSERT_EQ(vdResampleGrayTriangle(Record(source), Record(doubled)), 0);
  EXPECT_EQ(doubled,
            TestPlane::Generate(16, 12, [&](int x, int y) { return original.At(x / 2, y / 2); }));
  // Halving reads source after the doubling has used it, while the expected picture comes from the
  // original, so a change to source would show.
  vdResampleGrayTriangle(Record(source), Record(halved));
  vdResampleGray(Record(original), Record(expected), 1);
  EXPECT_EQ(halved, expected);
}

TEST(Resampler, PreparedTablesGiveTheSamePicture) {
  const TestPlane source = RandomPlane(40, 24, 2, 0, 250);
  const Table table(vdCreateTriangleTable, 0.5, 40, 24);
  const FbRect corner = {0, 0, 20, 12};
  TestPlane expected(20, 12), exact = source, fixed = source;
  vdResampleGray(Record(source), Record(expected), 1);
  ASSERT_EQ(vdResampleGrayInPlace(Record(exact), table.record, 20, 12), 0);
  ASSERT_EQ(vdResampleGrayFixedInPlace(Record(fixed), table.record, 20, 12), 0);
  EXPECT_EQ(MaxDifference(exact.view().Crop(corner), expected), 0);
  // Fixed weights lose fractions in the conversion and again in both passes, hence the wider
  // tolerance.
  EXPECT_LE(MaxDifference(fixed.view().Crop(corner), expected), 2);

  TestPlane colour(3 * 50, 30);
  CopyPlane(Tripled(source), colour.view().Crop({3 * 7, 4, 3 * 40, 24}));
  _VDRGBImage image = Rgb(colour);
  // The crop must hold the columns of the table, and the rows that its vertical pass reads.
  const _VDRect window = {7, 4, 0, 28}, overhanging = {11, 4, 0, 28}, too_short = {7, 4, 0, 20};
  // From column 11, the table's 40 columns would end at 51 in an image 50 wide; rows 4 to 20 are
  // too few for its 24. A refusal must come before the first write, since the passes work in
  // place.
  for (const _VDRect& refused : {overhanging, too_short}) {
    const TestPlane before = colour;
    EXPECT_EQ(vdCropResampleRGBFixedInPlace(&image, &refused, table.record, 20, 12), -1);
    EXPECT_EQ(colour, before);
  }
  ASSERT_EQ(vdCropResampleRGBFixedInPlace(&image, &window, table.record, 20, 12), 0);
  EXPECT_LE(MaxDifference(colour.view().Crop({0, 0, 60, 12}), Tripled(fixed.view().Crop(corner))),
            1);

  // The table has 40 output columns, so 41 are refused, and so is a source of 20 rows where the
  // table expects 24.
  EXPECT_EQ(vdResampleGrayInPlace(Record(exact), table.record, 41, 12), -1);
  EXPECT_EQ(vdResampleGrayInPlace(Record(TestPlane(40, 20)), table.record, 20, 12), -1);
}

TEST(Resampler, RectanglesAddUpInAnyOrder) {
  const TestPlane source = RandomPlane(40, 24, 3);
  for (const double scale : {0.5, 2.0}) {
    const Table table(vdCreateLanczosTable, scale, 40, 24);
    TestPlane tiled(int(40 * scale), int(24 * scale)), whole = tiled;
    // Edges are inclusive, and 99 is cut to the output. The three rectangles cover it without
    // overlap, the lower left before the top, so no rectangle can lean on rows made by an earlier
    // one.
    for (const _VDRect rect : {_VDRect{0, 5, 8, 99}, {0, 0, 99, 4}, {9, 5, 99, 99}}) {
      EXPECT_EQ(
          vdResampleGrayRect(Record(source), Record(tiled), table.record, tiled.width(), &rect), 0);
    }
    vdResampleGray(Record(source), Record(whole), 3);
    EXPECT_EQ(tiled, whole);
  }
}

TEST(Resampler, FiveToFourStopsWithTheRow) {
  for (const int n : {7, 11, 99}) {
    TestPlane row = TestPlane::FromRows({{9, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 5}});
    vdShrinkRowsFiveToFour(Record(row), n);
    // Two groups of five fit in the twelve samples and become eight; the last four stay, even when
    // 99 are asked for. Asking for 7 still completes the second group.
    EXPECT_EQ(row, TestPlane::FromRows({{13, 20, 39, 46, 63, 70, 89, 96, 80, 90, 100, 5}}));
  }
}

}  // namespace
}  // namespace vxcam::test
