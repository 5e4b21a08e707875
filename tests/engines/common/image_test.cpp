/*
 * Checks how images are laid out, allocated and validated. Images filled with their own byte
 * offsets show which bytes a pixel is read from, directly, through a cloned crop and after a
 * rectangle is blackened. Further tests make allocations fail and offer descriptors that
 * contradict themselves, which must be refused before their memory is touched.
 */
#include "engines/common/ycc_view.h"
#include "tests/support/test_heap.h"
#include "tests/support/test_plane.h"

namespace vxcam {
namespace {

TEST(Image, EveryFormatIsLaidOutAndAddressedAsDocumented) {
  // Each byte holds 64 * plane + its offset; the pixel read is (3, 2) of a 4 x 4 image.
  const struct {
    GT_FMT format;
    // For YUYV a row takes 8 bytes, so pixel 3 of row 2 has its luma at 16 + 6 = 22, with Cb at 21
    // and Cr at 23. For planar 4:2:0 the luma is at 2 * 4 + 3 = 11 and Cb at 64 + 2 + 1 = 67.
    Ycc pixel;
  } cases[] = {{kFbFormatYuyv, {22, 21, 23}},    {kFbFormatUyvy, {23, 20, 22}},
               {kFbFormatYuv444, {11, 75, 139}}, {kFbFormatYuv422, {11, 69, 133}},
               {kFbFormatYuv420, {11, 67, 131}}, {kFbFormatNv12, {11, 70, 71}},
               {kFbFormatNv21, {11, 71, 70}},    {kFbFormatYuv422SemiPlanar, {11, 82, 83}}};
  for (const auto& [format, pixel] : cases) {
    test::TestHeap heap;
    OwnedImage image, corner;
    ASSERT_EQ(image.Allocate(&heap, 4, 4, format), kFbOk);
    for (int i = 0; i < PlaneCount(format); ++i) {
      const Plane plane = PlaneBytes(*image, i);
      for (int at = 0; at < plane.stride * plane.height; ++at) plane.data[at] = 64 * i + at;
    }
    EXPECT_EQ(YccView::Of(*image).Pixel(3, 2), pixel) << std::hex << format;
    ASSERT_EQ(corner.Clone(&heap, CropImage(*image, {2, 2, 2, 2})), kFbOk);
    // Pixel (1, 0) of the crop at (2, 2) is pixel (3, 2) of the whole, so its chroma must have
    // been cropped in step with its luma.
    EXPECT_EQ(YccView::Of(*corner).Pixel(1, 0), pixel) << std::hex << format;

    FbFillRectBlack(*image, {2, 2, 2, 2});
    // The fill leaves these two formats untouched, so their pixel keeps its old value.
    const bool filled = format != kFbFormatNv21 && format != kFbFormatYuv422SemiPlanar;
    EXPECT_EQ(YccView::Of(*image).Pixel(3, 2), (filled ? Ycc{0, 127, 127} : pixel));
    // Pixel (1, 2) lies just left of the rectangle, in another chroma sample, which must not be
    // blackened.
    EXPECT_NE(YccView::Of(*image).Pixel(1, 2).cb, 127);
  }
}

TEST(Image, FailedAllocationLeavesNothingBehind) {
  test::TestHeap heap;
  FbImage image;
  EXPECT_EQ(FbImageAlloc(&heap, &image, 4, 4, 0x5000000a), kFbBadArgument);
  EXPECT_EQ(FbImageAllocGray(&heap, &image, -4, -4), kFbBadArgument);
  // 2^32 pixels are too many for a 32-bit size, and that is reported as lack of memory, not as a
  // bad argument.
  EXPECT_EQ(FbImageAlloc(&heap, &image, 1 << 16, 1 << 16, kFbFormatRgbx), kFbNoMemory);
  heap.FailAllocation(2);
  EXPECT_EQ(FbImageAlloc(&heap, &image, 4, 4, kFbFormatYuv420), kFbNoMemory);
  // After a failure part of the way through, the first plane must not be left pointing at memory.
  EXPECT_EQ(image.planes[0].data, nullptr);
}

TEST(Image, UnsafeDescriptorsAreRefused) {
  uint8_t byte;
  // One fault to a row: no luma, no chroma plane, an odd height with halved chroma, a stride below
  // the 8 bytes of a row, a negative width, and 4 * 2^30 bytes, which overflows 32 bits. A single
  // byte backs them all, so the check must not read pixels.
  const FbImage unsafe[] = {{kFbFormatNv21, 4, 4, {{4, nullptr}, {4, &byte}}},
                            {kFbFormatNv21, 4, 4, {{4, &byte}}},
                            {kFbFormatNv21, 4, 3, {{4, &byte}, {4, &byte}}},
                            {kFbFormatYuyv, 4, 4, {{7, &byte}}},
                            {kFbFormatGray, -4, 4, {{4, &byte}}},
                            {kFbFormatGray, 4, 1 << 30, {{4, &byte}}}};
  for (const FbImage& image : unsafe) EXPECT_FALSE(FbImageIsWhole(&image)) << &image - unsafe;
  const FbImage sound = {kFbFormatNv21, 4, 4, {{4, &byte}, {4, &byte}}};
  EXPECT_TRUE(FbImageIsWhole(&sound));
}

}  // namespace
}  // namespace vxcam
