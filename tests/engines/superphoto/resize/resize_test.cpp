// The bilinear and nearest resizes and the halvings.
#include <cmath>

#include "engines/superphoto/resize/bilinear.h"
#include "engines/superphoto/resize/halving.h"
#include "engines/superphoto/resize/nearest.h"
#include "tests/engines/superphoto/runtime/record.h"
#include "tests/support/measure.h"
#include "tests/support/scenes.h"
#include "vxcam/superphoto_resize.h"

namespace vxcam::test {
namespace {

struct Sizes {
  int from_width, from_height, to_width, to_height;
};

// Every way of picking columns, several strips, mixed directions and single samples.
constexpr Sizes kSizes[] = {{37, 23, 75, 301}, {700, 5, 2101, 9},  {40, 30, 80, 30},
                            {33, 9, 33, 9},    {1500, 9, 1100, 7}, {200, 40, 31, 9},
                            {20, 40, 50, 7},   {50, 7, 20, 40},    {1, 1, 5, 4},
                            {9, 7, 1, 1},      {3, 5, 8, 1},       {16, 2, 17, 2}};

// Start and step of one axis.
std::pair<double, double> Axis(bool enlarging, int from, int to) {
  // Enlarging maps the first and last outputs onto the first and last samples. The maximum avoids
  // dividing by zero for a single output, and the small deduction keeps the last position just
  // short of the last sample.
  if (enlarging) return {0, (from - 1.0) / std::max(to - 1, 1) - 1e-8};
  // Otherwise the centres are aligned: 4 samples to 2 give a step of 2 and a start of 0.5, midway
  // between the first two. Dividing twice can round differently from from / to, which matters
  // where results are compared exactly.
  const double step = 1 / (double(to) / from);
  return {0.5 * step - 0.5, step - 1e-8};
}

// Sample by sample, with plain arithmetic.
TestPlane PlainBilinear(ConstPlane source, int width, int height, bool coarse) {
  // The width alone picks the geometry for both axes. From 20x40 to 50x7 the height shrinks, yet
  // its rows are placed by the enlarging rule.
  const auto [x0, dx] = Axis(width > source.width, source.width, width);
  const auto [y0, dy] = Axis(width > source.width, source.height, height);
  TestPlane out(width, height);
  for (int r = 0; r < height; ++r) {
    // A height that grows while the width shrinks starts above the picture: 7 rows to 40 give 0.5
    // * 0.175 - 0.5 = -0.41, which is held at row 0.
    const double y = std::max(y0 + r * dy, 0.0);
    // The vertical fraction keeps eight bits, then is scaled so that a whole is 65536, like the
    // horizontal one.
    const int down = 256 * int((y - int(y)) * 256);
    // The position is summed step by step, not multiplied out, so that its rounding errors build
    // up in the same way as in the code under test.
    double running = x0;
    for (int c = 0; c < width; ++c, running += dx) {
      // The coarse form steps in 16-bit fixed point and then drops the lower eight bits of the
      // fraction.
      const double x =
          coarse ? ((int(x0 * 65536) + c * int(dx * 65536)) >> 8) / 256.0 : std::max(running, 0.0);
      // The four weights made from these always add up to 65536, so flat areas keep their value.
      // Neighbours past an edge repeat the last sample.
      const int across = int((x - int(x)) * 65536), both = int((x - int(x)) * down);
      const auto at = [&](int i, int j) { return source.ClampedAt(int(x) + i, int(y) + j); };
      out.At(c, r) = (at(0, 0) * (65536 - down - across + both) + at(1, 0) * (across - both) +
                      at(0, 1) * (down - both) + at(1, 1) * both + 32768) >>
                     16;
    }
  }
  return out;
}

TEST(Bilinear, WorkedValues) {
  const TestPlane cross = TestPlane::FromRows({{0, 255}, {255, 0}});
  TestPlane out(3, 3);
  vdResizeBilinear3Rows(Record(cross), Record(out), 0, 0, 0, 1);
  // The last column lies just short of column 1. Eight bits of fraction make that 255/256 and give
  // 254 here; the sixteen bits of the next call give 255. Both keep eight bits vertically, so the
  // lower left is 254 in each.
  EXPECT_EQ(out, TestPlane::FromRows({{0, 127, 254}, {127, 127, 128}, {254, 128, 2}}));
  vdResizeBilinear(Record(cross), Record(out), 0, 0, 1);
  EXPECT_EQ(out, TestPlane::FromRows({{0, 127, 255}, {127, 128, 128}, {254, 128, 1}}));

  const auto ramp = TestPlane::Generate(4, 4, [](int x, int y) { return 10 + 10 * x + 40 * y; });
  TestPlane half(2, 2);
  superphoto::vdResizeBilinear(ramp, half, 0, 1);
  // Shrinking by two lands midway between samples, so each output is the mean of a block: (10 + 20
  // + 50 + 60) / 4 = 35.
  EXPECT_EQ(half, TestPlane::FromRows({{35, 55}, {115, 135}}));
}

TEST(Bilinear, MatchesPlainArithmeticForAnyThreadCount) {
  for (const auto [sw, sh, dw, dh] : kSizes) {
    SCOPED_TRACE(testing::Message() << sw << "x" << sh << " to " << dw << "x" << dh);
    const TestPlane source = RandomPlane(sw, sh, 1);
    // All thread counts are held to the same plain picture, including outputs of a single row
    // under eight threads.
    for (const int threads : {1, 4, 8}) {
      TestPlane fine(dw, dh), coarse(dw, dh);
      superphoto::vdResizeBilinear(source, fine, 0, threads);
      superphoto::vdResizeBilinear3Rows(source, coarse, 0, threads);
      EXPECT_EQ(MaxDifference(fine, PlainBilinear(source, dw, dh, false)), 0);
      EXPECT_EQ(MaxDifference(coarse, PlainBilinear(source, dw, dh, true)), 0);
    }
  }
}

TEST(Bilinear, SkipsSourcePaddingAndClearsItsOwn) {
  TestPlane source = RandomPlane(23, 9, 2), out(44, 18, 7);
  // The records give the picture's width without the padding, which is passed apart: 4 bytes for
  // the output and 3 for the source. The output starts as 7, so the zeros expected in its last
  // four columns must have been written.
  _VDGrayImage from = {20, 9, source.data()}, to = {40, 18, out.data()};
  vdResizeBilinear3Rows(&from, &to, 0, 4, 3, 3);
  TestPlane expected(44, 18, 0);
  CopyPlane(PlainBilinear(source.view().Crop({0, 0, 20, 9}), 40, 18, true), expected.view());
  EXPECT_EQ(out, expected);
}

TEST(Bilinear, ChromaLandsInTheFramesLayout) {
  constexpr int kWidth = 2060, kHeight = 10, kExtraRows = 3, kStride = kWidth + 6;
  const TestPlane u = RandomPlane(600, 3, 3), v = RandomPlane(600, 3, 4);
  const TestPlane big[] = {PlainBilinear(u, kWidth / 2, kHeight / 2, false),
                           PlainBilinear(v, kWidth / 2, kHeight / 2, false)};
  const struct {
    int format, rows, first;
  } kLayouts[] = {
      {VD_YUV_NV21, 5, 1}, {VD_YUV_NV12, 5, 0}, {VD_YUV_422SP, 10, 0}, {VD_YUV_I420, 0, 0}};
  for (const auto& layout : kLayouts) {
    TestPlane frame(kStride, 2 * kHeight + kExtraRows, 7);
    _VDYUVImage output = {layout.format, kWidth, kHeight, 0, 0, frame.data()};
    vdResizeBilinearUV(Record(u), Record(v), &output, kExtraRows, kStride - kWidth, 3);
    const auto expected = TestPlane::Generate(kStride, frame.height(), [&](int x, int y) -> int {
      // Chroma starts below the luma rows and the extra ones, at row 13. Everything above it and
      // below its last row keeps the 7.
      const int row = y - kHeight - kExtraRows;
      if (row < 0 || row >= layout.rows) return 7;
      // Only the chroma rows have their padding cleared. With ten rows, row * 5 / 10 uses each of
      // the five chroma rows twice.
      return x < kWidth ? big[(x + layout.first) % 2].At(x / 2, row * 5 / layout.rows) : 0;
    });
    EXPECT_EQ(MaxDifference(frame, expected), 0) << layout.format;
  }
}

TEST(Bilinear, RelativesShareTheGeometry) {
  for (const auto [sw, sh, dw, dh] : kSizes) {
    const TestPlane source = RandomPlane(sw, sh, 5),
                    expected = PlainBilinear(source, dw, dh, false);
    TestPlane simple(dw, dh), table(dw, dh);
    vdResizeBilinearSimple(Record(source), Record(simple));
    // The lower part goes first, and the ranges reach beyond the output at both ends, so rows must
    // be clipped and may not depend on those above having been made.
    vdResizeBilinearTablePar(Record(source), Record(table), dh / 2, dh + 1);
    vdResizeBilinearTablePar(Record(source), Record(table), -1, dh / 2);
    EXPECT_LE(MaxDifference(simple, expected), 2);
    EXPECT_LE(MaxDifference(table, expected), 2);
  }
}

TEST(Bilinear, TurnsARectangle) {
  const auto source = TestPlane::FromRows({{9, 9, 9, 9}, {9, 10, 20, 30}, {9, 40, 50, 60}});
  // Both corners are inclusive: columns 1 to 3 and rows 1 to 2, a picture of 3x2 framed by nines.
  const _VDRect rect = {1, 1, 3, 2};
  const std::pair<int, TestPlane> kTurns[] = {
      {1, TestPlane::FromRows({{10, 20, 30}, {40, 50, 60}})},
      {2, TestPlane::FromRows({{30, 60}, {20, 50}, {10, 40}})},
      {4, TestPlane::FromRows({{60, 50, 40}, {30, 20, 10}})},
      {8, TestPlane::FromRows({{40, 10}, {50, 20}, {60, 30}})},
      {3, TestPlane(3, 2, 0)}};
  // From 1, 2, 4 and 8 the rectangle comes out upright, a quarter turn anticlockwise, upside down
  // and a quarter turn clockwise. The value 3 is none of these and yields zeros.
  for (const auto& [orientation, expected] : kTurns) {
    TestPlane out(expected.width(), expected.height());
    vdResizeBilinearRectOriented(Record(source), Record(out), &rect, orientation);
    EXPECT_LE(MaxDifference(out, expected), 1) << orientation;
  }
}

TEST(Bilinear, FitKeepsTheAspectAndClearsTheRest) {
  using Wide = TestPlaneOf<int32_t>;
  Wide larger(4, 3, 7), smaller(1, 2, 7);
  const Wide source = Wide::FromRows({{1, 100000}, {-50000, -50002}});
  vdResizeBilinearFit32(Record(source), Record(larger));
  // A square source fills 3x3 of the 4x3 output and the fourth column is cleared. The last
  // position falls just short of the sample 100000, and truncation makes it 99999.
  EXPECT_EQ(larger.RowValues(0), (std::vector{1, 50000, 99999, 0}));
  EXPECT_NEAR(larger.At(2, 2), -50002, 1);
  vdResizeBilinearFit32(Record(source), Record(smaller));
  // One pixel fits, the mean of all four samples: -1 / 4 truncates to 0. In the next call 11 / 4 =
  // 2.75 truncates to 2. The row below is cleared from its 7.
  EXPECT_EQ(smaller, Wide::FromRows({{0}, {0}}));
  vdResizeBilinearFit32(Record(Wide::FromRows({{1, 2}, {3, 5}})), Record(smaller));
  EXPECT_EQ(smaller, Wide::FromRows({{2}, {0}}));
}

template <typename T>
TestPlaneOf<T> PlainNearest(PlaneView<const T> source, int width, int height) {
  return TestPlaneOf<T>::Generate(width, height, [&](int x, int y) {
    // Integer division rounds down: from 3 columns to 8, output 5 takes 5 * 3 / 8 = 1.
    return source.At(x * source.width / width, y * source.height / height);
  });
}

TEST(Nearest, TakesTheSampleBelowEachPosition) {
  for (const auto [sw, sh, dw, dh] : kSizes) {
    const TestPlane bytes = RandomPlane(sw, sh, 6);
    const auto pairs =
        TestPlaneOf<uint16_t>::Generate(sw, sh, [](int x, int y) { return x * 259 + y; });
    TestPlane out(dw, dh);
    TestPlaneOf<uint16_t> out_pairs(dw, dh);
    vdResizeNearest(Record(bytes), Record(out));
    vdResizeNearest16(Record(pairs), Record(out_pairs));
    EXPECT_EQ(out, PlainNearest(bytes.view(), dw, dh));
    EXPECT_EQ(out_pairs, PlainNearest(pairs.view(), dw, dh));
  }
}

TEST(Nearest, StaysWithinItsRectangles) {
  const TestPlane source = RandomPlane(40, 20, 7);
  TestPlane out(50, 30, 7), expected = out;
  // The target's right edge is cut to 49 before the scale is taken: 20 source columns spread over
  // 40, not over 90.
  superphoto::vdResizeNearestRect(source, out, {3, 2, 22, 11}, {10, 5, 99, 24});
  // This target ends left of where it starts, so it is empty and nothing may be written.
  superphoto::vdResizeNearestRect(source, out, {3, 2, 22, 11}, {4, 4, 3, 9});
  CopyPlane(PlainNearest(source.view().Crop({3, 2, 20, 10}), 40, 20),
            expected.view().Crop({10, 5, 40, 20}));
  EXPECT_EQ(out, expected);
}

TEST(Nearest, ConvertsInterleavedPixels) {
  const auto interleaved = TestPlane::FromRows({{1, 2, 0xff, 0xff, 0x00, 0xf8, 0xe0, 0x07}});
  const _VDRect last_three = {1, 0, 3, 0}, both = {0, 0, 1, 0}, all = {0, 0, 2, 0};
  TestPlane out(3, 1);
  vdResizeNearestRectRGB565ToGray(Record(interleaved), Record(out), &last_three, &all);
  // Pixels are stored low byte first: white, red, green. Red gives 62 and green 63; white's 187 is
  // their sum plus 62 for blue, so full white stays below 255.
  EXPECT_EQ(out, TestPlane::FromRows({{187, 62, 63}}));
  vdResizeNearestRectByte1(Record(interleaved), Record(out), &both, &all);
  // Here a column is four bytes, so the row holds two, and the outputs take columns 0, 0 and 1.
  // The first call picks byte 1 of each group, the second byte 2.
  EXPECT_EQ(out, TestPlane::FromRows({{2, 2, 0xf8}}));
  vdResizeNearestRectByte2(Record(interleaved), Record(out), &both, &all);
  EXPECT_EQ(out, TestPlane::FromRows({{0xff, 0xff, 0xe0}}));
}

TEST(Nearest, StatisticsSurviveLargeBrightAreas) {
  // The 120000 samples add up to 30 million, beyond the 2^24 up to which a float holds every
  // integer, and their squares to 7.5 billion, beyond 32 bits.
  TestPlane out(400, 300);
  float variance, mean;
  vdResizeNearestRectStats(Record(TestPlane::FromRows({{245, 255}})), Record(out), nullptr, nullptr,
                           &variance, &mean);
  EXPECT_EQ(mean, 250);
  EXPECT_NEAR(variance, 25, 0.01);
  EXPECT_EQ(out.At(399, 299), 255);
}

TEST(Halving, RoundingDependsOnTheWidth) {
  for (const auto& [width, mean] : {std::pair{64, 1}, {66, 0}, {67, 0}}) {
    const auto source = TestPlane::Generate(
        width, 5, [](int x, int y) { return x / 2 + 40 * (y / 2) + (x % 2 == 0 || y % 2 == 1); });
    TestPlane out(width / 2, 2);
    vdDownscaleHalf(Record(source), Record(out));
    EXPECT_EQ(out,
              TestPlane::Generate(width / 2, 2, [&](int x, int y) { return x + 40 * y + mean; }));
  }
}

TEST(Halving, RecordsWithoutDataWriteNothing) {
  // Twelve rows for a height of 8 leave room for the chroma of an NV21 frame.
  TestPlane picture(8, 12, 7);
  _VDGrayImage present{8, 8, picture.data()}, missing{8, 8, nullptr};
  for (const auto halve :
       {vdDownscaleHalf, vdPyramidDownHalf, vdDecimateGrayHalf, vdDecimateNV21Half}) {
    halve(&missing, &present);
    halve(&present, &missing);
    halve(nullptr, nullptr);
  }
  EXPECT_EQ(picture, TestPlane(8, 12, 7));
}

TEST(Halving, PyramidRepeatsTheEvenBorders) {
  for (const auto& [width, height] : {std::pair{2, 2}, {5, 5}, {40, 6}, {2051, 7}, {1, 9}}) {
    const TestPlane source = RandomPlane(width, height, 8);
    // An odd last column or row is never read. At width 5, output 1 wants columns 1 to 4 and gets
    // column 3 again in place of 4. Width 1 leaves an empty output.
    const ConstPlane even = source.view().Crop({0, 0, width & ~1, height & ~1});
    TestPlane out(width / 2, height / 2);
    vdPyramidDownHalf(Record(source), Record(out));
    EXPECT_EQ(out, TestPlane::Generate(width / 2, height / 2, [&](int x, int y) {
                constexpr int kTaps[] = {1, 3, 3, 1};
                int sum = 0;
                for (int i = 0; i < 16; ++i) {
                  sum += kTaps[i % 4] * kTaps[i / 4] *
                         even.ClampedAt(2 * x - 1 + i % 4, 2 * y - 1 + i / 4);
                }
                return sum / 64;
              }));
  }
}

TEST(Halving, DecimationKeepsChromaPairsWhole) {
  TestPlane frame = RandomPlane(40, 12, 9), out(20, 6);
  _VDGrayImage from = {40, 8, frame.data()}, to = {20, 4, out.data()};
  vdDecimateNV21Half(&from, &to);
  EXPECT_EQ(out, TestPlane::Generate(20, 6, [&](int x, int y) {
              // Chroma columns are taken in pairs, 0 and 1, then 4 and 5, so that both halves of a
              // pair come from the same source pair. Row 4 of the output reads row 8, the first
              // chroma row.
              return frame.At(y < 4 ? 2 * x : 2 * x - x % 2, 2 * y);
            }));
}

}  // namespace
}  // namespace vxcam::test
