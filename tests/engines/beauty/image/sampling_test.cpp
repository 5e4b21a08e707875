// Reading components out of an image: thinned, rotated, as RGB, and compared with a mirror.
#include <climits>

#include "engines/beauty/image/box_filter.h"
#include "engines/beauty/image/extract_plane.h"
#include "engines/beauty/image/jobs.h"
#include "engines/beauty/image/mirror_ssim.h"
#include "engines/beauty/image/rgb.h"
#include "engines/beauty/image/rotated_patch.h"
#include "tests/engines/beauty/image/test_image.h"

namespace vxcam::beauty {
namespace {

using namespace test;
using enum Component;

// Also in bands of a few rows on several threads.
TEST(ExtractPlane, TakesTheSampleOfEachGridPixel) {
  // The single-thread case with INT_MAX puts no practical limit on rows per band and serves as the
  // plain run; the others split the same work, so a sample lost or doubled at a band edge shows up
  // against the same expected plane.
  for (const auto& [threads, most_rows] : {std::pair(1, INT_MAX), {3, 1}, {4, 2}})
    for (const GT_FMT format : kYccFormats) {
      const ScopedJobShape shape(threads, most_rows);
      const TestImage image(format, 19, 13);
      for (const Component component : kComponents) {
        for (const int step : {1, 2, 3}) {
          // The size of the output is what sets the thinning, as no step is passed: from the 18x12
          // rectangle, steps 1, 2 and 3 ask for 18x12, 9x6 and 6x4.
          TestPlane out(18 / step, 12 / step);
          // The rectangle starts at an odd pixel, so in formats with shared chroma it begins in
          // the middle of a group, and it ends exactly at the right and bottom edges of the 19x13
          // image.
          ASSERT_EQ(FbExtractPlane(image, component, {1, 1, 18, 12}, out), kFbOk);
          EXPECT_EQ(out, TestPlane::Generate(out.width(), out.height(),
                                             [&](int x, int y) {
                                               return NearestSample(ComponentOf(image, component),
                                                                    1 + x * step, 1 + y * step);
                                             }))
              << threads << " " << most_rows;
        }
      }
    }
}

TEST(ExtractPlane, GrayFilteredAndRefused) {
  const TestImage gray(kFbFormatGray, 9, 7);
  TestPlane out(9, 7);
  EXPECT_EQ(FbExtractPlane(gray, kCb, out), kFbOk);
  // A gray image has no chroma to read, yet asking for it succeeds and gives the neutral value
  // 128.
  EXPECT_EQ(out, TestPlane(9, 7, 128));
  EXPECT_EQ(FbExtractPlane(gray, kY, out), kFbOk);
  EXPECT_EQ(out, SamplesOf(gray, kY));
  // Columns 1 to 9 reach one past the last column of a 9 wide image; such a rectangle is refused,
  // not clipped.
  EXPECT_EQ(FbExtractPlane(gray, kY, {1, 0, 9, 7}, out), kFbBadArgument);
  EXPECT_EQ(FbExtractPlane(TestImage(kFbFormatRgb, 9, 7), kY, out), kFbUnsupported);

  // `out` still has to hold the gray samples here, so this also relies on the two refused calls
  // having left it alone. Filtered in place, it becomes the expected result for the combined call
  // below.
  ASSERT_EQ(FbBoxFilter(SystemHeap(), out, 3), kFbOk);
  ExpectNoMemoryIsReported([&](FbHeap* heap) {
    OwnedPlane filtered;
    const FbStatus status = FbPlaneBoxFiltered(heap, gray, kY, 9, 7, {0, 0, 9, 7}, 3, &filtered);
    // After a failure the owned plane must be empty, so a caller cannot mistake a half-made result
    // for a usable one.
    EXPECT_TRUE(status == kFbOk ? TestPlane(filtered.view()) == out : !filtered);
    return status;
  });
}

// Also in bands of a few rows on several threads.
TEST(RotatedPatch, QuarterTurnsInEveryFormat) {
  struct Turn {
    int angle, cos, sin;
  };
  for (const auto& [threads, most_rows] : {std::pair(1, INT_MAX), {3, 1}, {4, 3}})
    for (const GT_FMT format : kYccFormats) {
      const ScopedJobShape shape(threads, most_rows);
      const TestImage image(format, 15, 11);
      // The cosines and sines are those of the quarter turn expected, not of the angle itself: 2
      // degrees must come out as upright, and 900, two full turns and a half, as 180.
      for (const Turn turn : {Turn{2, 1, 0}, {90, 0, 1}, {-90, 0, -1}, {900, -1, 0}}) {
        TestHeap heap;
        OwnedPlane luma, cr;
        ASSERT_EQ(
            FbSampleRotatedLumaChroma(&heap, image, {{4, 3}, 9, 8, turn.angle, 2}, &luma, &cr),
            kFbOk);
        const auto expected = [&](uint8_t Ycc::*field) {
          return TestPlane::Generate(9, 8, [&](int j, int i) {
            // The patch centre (4, 4) falls on the given centre, and positions count in steps of 2
            // pixels. At 90 degrees, j = 8 and i = 4 give x = 2 * 4 = 8 and y = 2 * (3 + 4) = 14,
            // which is below an 11 row image and so reads 128.
            const int x = 2 * (4 + (j - 4) * turn.cos - (i - 4) * turn.sin);
            const int y = 2 * (3 + (j - 4) * turn.sin + (i - 4) * turn.cos);
            return LumaPlane(image).Contains(x, y) ? image.Pixel(x, y).*field : 128;
          });
        };
        EXPECT_EQ(TestPlane(luma.view()), expected(&Ycc::y)) << turn.angle;
        EXPECT_EQ(TestPlane(cr.view()), expected(&Ycc::cr)) << turn.angle;
      }
    }
}

TEST(RotatedPatch, GrayAndRefusals) {
  TestPlane plane = TestPlane::FromRows({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  const FbImage gray = GrayImage(plane);
  TestHeap heap;
  OwnedPlane a, b;
  ASSERT_EQ(FbSampleRotatedPlane(kY, &heap, gray, {{1, 1}, 5, 3, 45}, &a), kFbOk);
  // The middle row runs down the diagonal 1, 5, 9, with 1 and 9 repeated because its ends still
  // round to the corner pixels. Corners of the patch that fall outside read 0 here, unlike the 128
  // of the luma and chroma pair above.
  EXPECT_EQ(TestPlane(a.view()),
            TestPlane::FromRows({{0, 2, 3, 6, 0}, {1, 1, 5, 9, 9}, {0, 4, 7, 8, 0}}));
  EXPECT_EQ(FbSampleRotatedPlane(kY, &heap, gray, {{1, 1}, 0, 3, 0}, &a), kFbBadArgument);
  EXPECT_EQ(FbSampleRotatedLumaChroma(&heap, gray, {{1, 1}, 3, 3, 0}, &a, &b), kFbUnsupported);
  // A centre outside the picture is reported ahead of the missing chroma: the same gray image gave
  // kFbUnsupported with its centre inside.
  EXPECT_EQ(FbSampleRotatedLumaChroma(&heap, gray, {{3, 1}, 3, 3, 0}, &a, &b), kFbNothingDone);
  // The count starts from this call, so 0 means the very next allocation, although the heap has
  // already served others.
  heap.FailAllocation(0);
  EXPECT_EQ(FbSampleRotatedPlane(kY, &heap, gray, {{1, 1}, 3, 3, 0}, &a), kFbNoMemory);
}

TEST(Rgb, WorkedValues) {
  EXPECT_EQ(ToRgb({255, 128, 128}), (Rgb{255, 255, 255}));
  // Cb is 72 above neutral: green loses 0.344 * 72, about 25, and blue gains 1.772 * 72, about
  // 128, which is clamped at 255.
  EXPECT_EQ(ToRgb({128, 200, 128}), (Rgb{128, 103, 255}));
  EXPECT_EQ(ToRgb({0, 0, 255}), (Rgb{178, 0, 0}));
  // The fractions are dropped, not rounded: Cb works out near 84.97 and is expected as 84.
  EXPECT_EQ(ToYcc({255, 0, 0}), (Ycc{76, 84, 255}));
}

TEST(Rgb, ConvertsEveryPixelAndSparesTheFourthByte) {
  for (const GT_FMT format : kYccFormats) {
    // The output gets another seed than the source, so its bytes start out unrelated to the
    // expected colours.
    const TestImage source(format, 7, 5), out(kFbFormatRgbx, 7, 5, 2);
    const TestPlane before(PlaneBytes(out, 0));
    ASSERT_EQ(FbImageToRgb(source, out), kFbOk);
    // The comparison goes by bytes: 7 pixels of 4 bytes make a row of 28, with x / 4 the pixel and
    // x % 4 its channel. The fourth byte must equal what was there before.
    EXPECT_EQ(TestPlane(PlaneBytes(out, 0)), TestPlane::Generate(28, 5, [&](int x, int y) {
                const Rgb c = ToRgb(source.Pixel(x / 4, y));
                return std::array<int, 4>{c.r, c.g, c.b, before.At(x, y)}[x % 4];
              }));
  }
  const TestImage gray(kFbFormatGray, 7, 5), rgb(kFbFormatRgb, 7, 5);
  ASSERT_EQ(FbImageToRgb(gray, rgb), kFbOk);
  // Byte 20 is 6 * 3 + 2, the last channel of the last pixel in the last row; a gray level must
  // arrive there unchanged.
  EXPECT_EQ(PlaneBytes(rgb, 0).At(20, 4), LumaPlane(gray).At(6, 4));
  EXPECT_EQ(FbImageToRgb(rgb, rgb), kFbBadArgument);
  EXPECT_EQ(FbImageToRgb(gray, TestImage(kFbFormatRgb, 7, 4)), kFbBadArgument);
}

TEST(MirrorSsim, TellsAMirrorImageAtAnySize) {
  for (const GT_FMT format : {kFbFormatNv12, kFbFormatUyvy}) {
    for (const int side : {2, 100, 128, 400}) {
      // Black and white give the largest sums. From the left: a, its mirror, its inverse, noise.
      const TestPlane bits = RandomPlane(2 * side, side, 3, 0, 1);
      const TestImage image(format, 4 * side, side, [&](int x, int y) {
        const int part = x / side, i = x % side;
        // The inverse square is mirrored as well, so that it is the exact opposite of what a
        // mirror image would be. The noise takes the other half of the random bits, which no other
        // square uses.
        const int bit = bits.At(part == 0 ? i : part == 3 ? side + i : side - 1 - i, y);
        return Ycc{uint8_t(255 * (bit ^ (part == 2)))};
      });
      const auto with = [&](int part) {
        return FbMirrorSsim(image, {0, 0, side, side}, {part * side, 0, side, side});
      };
      // The score is in 1024ths, so a perfect mirror gives 1024.
      EXPECT_EQ(with(1), 1024);
      // Part 4 begins at the right edge of the image, so its rectangle lies wholly outside and the
      // score is 0.
      EXPECT_EQ(with(4), 0);
      // Four random bits are too few to promise a useful variance or a low correlation, so the
      // smallest size is checked for the exact results alone.
      if (side == 2) continue;
      // The small constants that SSIM adds to its fractions keep an exact inverse slightly short
      // of -1024.
      EXPECT_NEAR(with(2), -1020, 2);
      EXPECT_NEAR(with(3), 0, 40);
    }
  }
}

// A row this long overflows 32-bit sums of squares, which hold only shorter runs of it.
TEST(MirrorSsim, SumsRowsLongerThan32BitsHold) {
  // About half the pixels are white, and 70000 * 255 * 255 is about 4.55 billion, more than the
  // 4.29 billion that 32 unsigned bits hold.
  constexpr int kWidth = 140000;
  const TestPlane bits = RandomPlane(kWidth, 2, 5, 0, 1);
  const TestImage image(kFbFormatNv12, 2 * kWidth, 2, [&](int x, int y) {
    // The right half is the inverse of the mirrored left half: x = kWidth takes the opposite of
    // the bit at kWidth - 1. The expected score is therefore that of the inverse square in the
    // test above.
    const int bit = x < kWidth ? bits.At(x, y) : 1 - bits.At(2 * kWidth - 1 - x, y);
    return Ycc{uint8_t(255 * bit)};
  });
  EXPECT_NEAR(FbMirrorSsim(image, {0, 0, kWidth, 2}, {kWidth, 0, kWidth, 2}), -1020, 2);
}

}  // namespace
}  // namespace vxcam::beauty
