/*
 * Checks a masked blend of image pixels toward fixed levels against a plain per-pixel model. The
 * first test blends a random picture and recomputes each pixel from an identical unblended one,
 * for several formats and mask scales. The second blends a flat grey picture and reads off which
 * columns changed, which shows how the rectangle was aligned, cut or refused.
 */
#include "engines/beauty/image/color_blend.h"

#include "tests/engines/beauty/image/test_image.h"

namespace vxcam::beauty {
namespace {

using test::TestImage;
using test::TestPlane;

// Luma is pulled toward 0, Cb toward 255 and Cr toward 20, so a blended pixel moves in a known
// direction in each component.
constexpr YccTables kToward = {FbLevelMixTable(4096, 0), FbLevelMixTable(4096, 255),
                               FbLevelMixTable(4096, 20)};

TEST(ColorBlend, WeighsByMaskAndBrightnessInEveryFormatAndAtEveryScale) {
  constexpr FbRect kRect = {8, 8, 272, 16};
  for (const GT_FMT format : test::kRetouchFormats) {
    for (const int scale : {1, 2, 4}) {
      const TestImage before(format, 288, 32), after(format, 288, 32);
      const TestPlane mask = test::RandomPlane(288 / scale, 32 / scale, 7);
      ASSERT_EQ(FbColorBlend(after, kRect, kToward, mask), kFbOk);

      // The weight is (luma + 50, at most 255) times the mask's mean, divided by 256: luma 100
      // under a mean of 128 gives 150 * 128 >> 8 = 75.
      const auto weight = [&](int x, int y) {
        if (IsEmpty(Intersect(kRect, {x, y, 1, 1}))) return 0;
        // With a reduced mask the last rows of the rectangle reuse the mask rows one cell higher:
        // at scale 4, rows 20 to 23 read as 16 to 19.
        const int row = scale > 1 && y >= Bottom(kRect) - scale ? y - scale : y;
        const int column = std::min(x, Right(kRect) - scale);
        int sum = 0;
        for (int j = 0; j < scale; ++j) {
          // Averaging scale by scale pixels interpolates between mask cells: at scale 2, column 9
          // takes cells 4 and 5 in equal parts.
          for (int i = 0; i < scale; ++i) sum += mask.At((column + i) / scale, (row + j) / scale);
        }
        return (std::min(before.Pixel(x, y).y + 50, 255) * (sum / (scale * scale))) >> 8;
      };
      for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 288; ++x) {
          const Ycc old = before.Pixel(x, y);
          // Pixels that share a chroma sample take the weight of the first pixel of their group,
          // including that pixel's luma.
          const int shared = weight(x & ~ChromaShiftX(format), y & ~ChromaShiftY(format));
          // The shift rounds down for negative differences too: luma 100 at weight 75 moves by
          // -7500 >> 8 = -30 and ends at 70.
          const Ycc expected = {uint8_t(old.y + ((0 - old.y) * weight(x, y) >> 8)),
                                uint8_t(old.cb + ((255 - old.cb) * shared >> 8)),
                                uint8_t(old.cr + ((20 - old.cr) * shared >> 8))};
          ASSERT_EQ(after.Pixel(x, y), expected) << format << " " << scale << " " << x << "," << y;
        }
      }
    }
  }
}

TEST(ColorBlend, AlignsOrRefusesItsRectangle) {
  // NV12 starts at a multiple of 8 and keeps whole cells of 8 columns: 10+20 changes 8 to 23. YUYV
  // works in pairs, so 3+5 changes 2 to 5. An overlong NV12 width is cut at the image's edge,
  // while YUYV refuses it. Refused cases keep first and end at 0, so no column may change.
  const struct {
    GT_FMT format;
    int x, width, mask_width;
    FbStatus status;
    int first = 0, end = 0;  // the columns that change
  } cases[] = {
      {kFbFormatNv12, 10, 20, 64, kFbOk, 8, 24},  {kFbFormatNv12, 54, 100, 64, kFbOk, 48, 64},
      {kFbFormatNv12, 56, 8, 8, kFbOk, 56, 64},  // one cell, in the mask's corner
      {kFbFormatNv12, 8, 6, 64, kFbBadArgument},  {kFbFormatNv12, -2, 20, 64, kFbBadArgument},
      {kFbFormatNv12, 0, 16, 65, kFbBadArgument}, {kFbFormatYuyv, 3, 5, 64, kFbOk, 2, 6},
      {kFbFormatYuyv, 3, 1, 64, kFbOk, 2, 4},     {kFbFormatYuyv, 54, 100, 64, kFbBadArgument},
      {kFbFormatNv21, 0, 16, 64, kFbUnsupported}};
  for (const auto& [format, x, width, mask_width, status, first, end] : cases) {
    // Luma 200 under a full mask has weight 250 * 255 >> 8 = 249 and falls to 5, so a touched
    // column can't be mistaken for an untouched one.
    const TestImage image(format, 64, 8, [](int, int) { return Ycc{200, 128, 128}; });
    const TestPlane mask(mask_width, mask_width / 8, 255);
    EXPECT_EQ(FbColorBlend(image, {x, 0, width, 8}, kToward, mask), status) << x << "+" << width;
    for (int column = 0; column < 64; ++column) {
      EXPECT_EQ(image.Pixel(column, 7).y != 200, column >= first && column < end) << column;
    }
  }
}

}  // namespace
}  // namespace vxcam::beauty
