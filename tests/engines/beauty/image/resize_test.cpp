// The resizers and the image copies made with them.
#include "engines/beauty/image/image_copies.h"

#include <climits>

#include "engines/beauty/image/jobs.h"
#include "engines/beauty/image/linear_resize.h"
#include "engines/beauty/image/nearest_resize.h"
#include "tests/engines/beauty/image/test_image.h"

namespace vxcam::beauty {
namespace {

using namespace test;
using enum Component;

// The step is a truncated 16.16 fraction, and so is the position: from 13 to 5 pixels it is
// 170393, and index 4 lands on 681572 >> 16 = 10. The phase moves the start by a part of a sample.
int Nearest(int index, int source, int destination, int phase_q16 = 0) {
  return (phase_q16 + index * ((source << 16) / destination)) >> 16;
}

// Also in bands of a few rows on several threads.
TEST(NearestResize, EveryComponentFollowsTheSameSteps) {
  const std::pair<FbRect, FbPoint> cases[] = {
      {{0, 0, 23, 17}, {9, 7}}, {{4, 2, 12, 10}, {12, 10}}, {{3, 5, 20, 12}, {30, 26}}};
  for (const auto& [threads, most_rows] : {std::pair(1, INT_MAX), {3, 1}, {4, 3}})
    for (const GT_FMT format : kYccFormats) {
      const ScopedJobShape shape(threads, most_rows);
      for (const auto& [rect, size] : cases) {
        const TestImage source(format, 23, 17), out(format, size.x, size.y, 2);
        // The source is placed at (10, 20) of a larger picture and the rectangle is given in that
        // picture's coordinates, hence the same offset on both.
        ASSERT_EQ(FbResizeImage({source, 10, 20},
                                {rect.x + 10, rect.y + 20, rect.width, rect.height}, out),
                  kFbOk);
        for (const Component component : kComponents) {
          const Channel from = ComponentOf(source, component);
          const bool pairs = IsSemiPlanar420(format);
          // A rectangle that starts on an odd pixel begins inside a chroma sample. Its position
          // gets half a sample, or in semi-planar 4:2:0 a quarter across and nothing down. From
          // column 3, 20 pixels widened to 30, chroma sample 1 is at 32768 + 43690, past 65536,
          // and reads column 4; with the quarter it still reads column 2.
          const int phase_x = (rect.x & from.shift_x) * (pairs ? 0x4000 : 0x8000);
          const int phase_y = (rect.y & from.shift_y) * (pairs ? 0 : 0x8000);
          const auto expected = [&](int x, int y) {
            return NearestSample(from,
                                 (rect.x & ~from.shift_x) +
                                     (Nearest(x, rect.width, size.x, phase_x) << from.shift_x),
                                 (rect.y & ~from.shift_y) +
                                     (Nearest(y, rect.height, size.y, phase_y) << from.shift_y));
          };
          EXPECT_EQ(SamplesOf(out, component),
                    TestPlane::Generate(size.x >> from.shift_x, size.y >> from.shift_y, expected))
              << std::hex << format << std::dec << " " << threads << " " << most_rows;
        }
      }
    }
}

TEST(NearestResize, GrayAndRgbKeepTheirByteOrder) {
  for (const GT_FMT format : {kFbFormatGray, kFbFormatRgb, kFbFormatRgbx}) {
    const TestImage source(format, 13, 11);
    TestHeap heap;
    OwnedImage out;
    ASSERT_EQ(FbDownscaleToSize(&heap, source, 5, 7, &out), kFbOk);
    const int bytes = FbFormatBytesPerSample(format);
    // Columns count bytes here. For three bytes per pixel, byte 7 is byte 1 of pixel 2, which
    // comes from source pixel 5, so byte 16 is expected.
    const TestPlane expected = TestPlane::Generate(5 * bytes, 7, [&](int x, int y) {
      return PlaneBytes(source, 0).At(Nearest(x / bytes, 13, 5) * bytes + x % bytes,
                                      Nearest(y, 11, 7));
    });
    EXPECT_EQ(TestPlane(PlaneBytes(*out, 0)), expected);
    if (format != kFbFormatGray) continue;
    TestPlane plane(5, 7);
    FbResizeGrayNearest(LumaPlane(source), plane);
    EXPECT_EQ(plane, expected);
  }
}

TEST(ImageCopies, Sizes) {
  TestHeap heap;
  OwnedImage out;
  // A failure turns into a point with the status as its width and no height, so it shows in the
  // comparison instead of reading an image that was not made.
  const auto size = [&](FbStatus status) {
    return status == kFbOk ? FbPoint{out->width, out->height} : FbPoint{status, 0};
  };
  const TestImage wide(kFbFormatNv21, 1000, 754), tall(kFbFormatYuyv, 30, 41);
  // The other side follows the ratio and goes up to an even number where chroma is halved: 754 *
  // 320 / 1000 = 241.28 becomes 242. YUYV halves only the width, so 15.37 becomes 16 while a
  // height of 21 may stay odd.
  EXPECT_EQ(size(FbDownscaleToMax(&heap, wide, 320, &out)), (FbPoint{320, 242}));
  EXPECT_EQ(size(FbDownscaleToMax(&heap, tall, 21, &out)), (FbPoint{16, 21}));
  // A limit of 40 would need a width of 29.27, which rounds up to the source's own 30. A target as
  // wide as the source gives a full copy, also in the next call despite its height of 8.
  EXPECT_EQ(size(FbDownscaleToMax(&heap, tall, 40, &out)), (FbPoint{30, 41}));
  EXPECT_EQ(size(FbDownscaleToSize(&heap, tall, 30, 8, &out)), (FbPoint{30, 41}));
  EXPECT_EQ(SamplesOf(*out, kCr), SamplesOf(tall, kCr));
  // Halving 30 by 22 gives 15 by 11, which goes down to even sizes here.
  EXPECT_EQ(size(FbAllocResized(&heap, wide, {2, 2, 30, 22}, 2, &out)), (FbPoint{14, 10}));
}

TEST(ImageCopies, RegionIsAlignedToTheChroma) {
  TestHeap heap;
  OwnedImage out;
  for (const GT_FMT format : kRetouchFormats) {
    const TestImage source(format, 15, 15);
    ASSERT_EQ(FbCopyRegion(&heap, {3, 5, 7, 9}, source, &out), kFbOk);
    // The start and size are rounded by the format's chroma, so the copy is compared with the
    // aligned rectangle and not with the one asked for.
    const FbRect rect = FbRectAlignEven({3, 5, 7, 9}, format);
    ASSERT_EQ((FbRect{rect.x, rect.y, out->width, out->height}), rect);
    EXPECT_EQ(YccView::Of(*out).Pixel(0, 0), source.Pixel(rect.x, rect.y));
    EXPECT_EQ(YccView::Of(*out).Pixel(5, 7), source.Pixel(rect.x + 5, rect.y + 7));
  }
}

TEST(ImageCopies, Refusals) {
  const TestImage nv21(kFbFormatNv21, 8, 8), rgb(kFbFormatRgb, 8, 8), bgr(kFbFormatBgr, 8, 8);
  TestHeap heap;
  OwnedImage out;
  EXPECT_EQ(FbResizeImage({rgb}, {0, 0, 8, 8}, rgb), kFbUnsupported);
  EXPECT_EQ(FbResizeImage({nv21}, {0, 0, 8, 8}, rgb), kFbBadArgument);
  EXPECT_EQ(FbDownscaleToMax(&heap, bgr, 4, &out), kFbUnsupported);
  EXPECT_EQ(FbDownscaleToMax(&heap, nv21, 0, &out), kFbBadArgument);
  EXPECT_EQ(FbDownscaleToSize(&heap, {}, 4, 4, &out), kFbBadArgument);
  EXPECT_EQ(FbAllocResized(&heap, nv21, {2, 0, 8, 8}, 2, &out), kFbBadArgument);
  EXPECT_EQ(FbCopyRegion(&heap, {0, 0, 4, 4}, nv21, &out), kFbUnsupported);
  EXPECT_EQ(FbCopyRegion(&heap, {5, 0, 4, 4}, rgb, &out), kFbBadArgument);
  // None of the calls above succeeded, so no block may be left from one that failed part of the
  // way.
  EXPECT_EQ(heap.live_blocks(), 0);
  ExpectNoMemoryIsReported([&](FbHeap* failing) {
    OwnedImage reduced;
    return FbDownscaleToMax(failing, nv21, 4, &reduced);
  });
}

TEST(BilinearResize, WorkedValues) {
  const TestPlane source = TestPlane::FromRows({{0, 90, 180, 240}, {100, 100, 100, 100}});
  TestPlane same(4, 2), larger(6, 4), narrow(1, 2);
  FbResizeGrayBilinear(source, same);
  EXPECT_EQ(same, source);
  FbResizeGrayBilinear(source, larger);
  // Column 1 stands at 4/6 of the way from 0 to 90 and truncates to 59. Column 4 stands at 2.67,
  // past the last but one sample, and takes the last sample, 240, instead of a blend. Rows do
  // blend there: row 1 lies halfway and starts with (0 + 100) / 2 = 50.
  EXPECT_EQ(larger, TestPlane::FromRows({{0, 59, 119, 179, 240, 240},
                                         {50, 79, 109, 139, 170, 170},
                                         {100, 100, 100, 100, 100, 100},
                                         {100, 100, 100, 100, 100, 100}}));
  FbResizeGrayBilinear(TestPlane::FromRows({{1, 2}, {3, 4}}), narrow);
  // With a single column left, the first row gives its first sample and the last row its last.
  EXPECT_EQ(narrow, TestPlane::FromRows({{1}, {4}}));
  TestPlane shrunk(4, 1);
  FbResizeGrayBilinear(TestPlane::FromRows({{0, 10, 20, 30, 40, 50}}), shrunk);
  // The step is 1.5, so column 1 is the mean of 10 and 20. Column 3 at 4.5 again takes the last
  // sample.
  EXPECT_EQ(shrunk, TestPlane::FromRows({{0, 15, 30, 50}}));
}

TEST(ResampleCurve, WorkedValues) {
  using Curve = std::vector<int32_t>;
  // Shrinking ten points to four reads positions 0, 2.5, 5 and 7.5, with halves going up. Growing
  // three points to eight puts them at 0, 3 and 6; the change between them is truncated toward
  // zero, so 10 - 20 / 3 gives 4, and the last value repeats. A single point fills the whole
  // curve.
  const std::pair<Curve, Curve> cases[] = {{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 3, 5, 8}},
                                           {{4, -2, 7}, {4, -2, 7}},
                                           {{0, 10, 0}, {0, 3, 6, 10, 7, 4, 0, 0}},
                                           {{5}, {5, 5, 5}}};
  for (const auto& [source, expected] : cases) {
    Curve out(expected.size(), -99);
    FbResampleCurve(source, out);
    EXPECT_EQ(out, expected);
  }
}

}  // namespace
}  // namespace vxcam::beauty
