// RGB records, colour conversion, previews and the gray converters.

#include <gtest/gtest.h>

#include <array>

#include "engines/superphoto/runtime/gray_image.h"
#include "tests/engines/superphoto/runtime/record.h"
#include "tests/support/fault_injection.h"
#include "tests/support/scenes.h"
#include "vxcam/superphoto_gray.h"
#include "vxcam/superphoto_rgb.h"

namespace vxcam::superphoto {
namespace {

using namespace test;
using Bytes = std::vector<uint8_t>;

// These copy what the C interface made, and free it.
TestPlane Take(_VDRGBImage* image) {
  // The copy has to come before the release. The stride serves as width, so the plane holds
  // samples, three per pixel for RGB.
  const TestPlane plane(
      ConstPlane(static_cast<uint8_t*>(image->data), image->stride, image->height));
  vdReleaseRGBImage(&image);
  return plane;
}
TestPlane Take(_VDGrayImage* image) {
  const TestPlane plane(ViewOf(image));
  vdReleaseGrayImage(&image);
  return plane;
}

// For functions that return their image through the first parameter. Separate packs let plain ints
// convert to the parameter types. The call must succeed, because Take reads the image without a
// check.
template <typename Image, typename... Parameters, typename... Arguments>
TestPlane Made(void (*make)(Image**, Parameters...), Arguments... arguments) {
  Image* image = nullptr;
  make(&image, arguments...);
  return Take(image);
}

Bytes PixelAt(const TestPlane& rgb, int x, int y) {
  return {rgb.At(3 * x, y), rgb.At(3 * x + 1, y), rgb.At(3 * x + 2, y)};
}

TEST(RgbImage, KnowsThreeFormatsAndRefusesWrappingSizes) {
  // The stride counts samples, not bytes: five 48-bit pixels have a stride of 15 but take 30 bytes
  // a row.
  for (const auto& [format, stride, bytes] :
       {std::tuple{VD_RGB_24, 15, 30}, {VD_RGB_32, 20, 40}, {VD_RGB_48, 15, 60}}) {
    _VDRGBImage* image = vdCreateRGBImage(5, 2, format);
    EXPECT_EQ(std::pair(image->stride, image->format), std::pair(stride, int{format}));
    // Touches the whole buffer, so a sanitizer would notice an allocation that is too small.
    std::memset(image->data, 0, bytes);
    vdReleaseRGBImage(&image);
    EXPECT_FALSE(image);
    // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits, and -1 * -1 gives a harmless looking 1,
    // so checking the product alone would not do.
    EXPECT_FALSE(vdCreateRGBImage(65536, 65536, format));
    EXPECT_FALSE(vdCreateRGBImage(-1, -1, format));
  }
  EXPECT_FALSE(vdCreateRGBImage(5, 2, VD_RGB_565));
}

TEST(Colour, RgbToYuvTakesChromaFromTheTopLeftPixel) {
  // Red and blue above white and gray.
  constexpr uint8_t kPixels[2][2][3] = {{{255, 0, 0}, {0, 0, 255}},
                                        {{255, 255, 255}, {128, 128, 128}}};
  // Fits the record-based converter to the signature the table uses; the stride is dropped.
  const auto yv12 = [](uint8_t* out, const uint8_t* in, int width, int height, int) {
    const _VDRGBImage rgb{width, height, 0, 0, const_cast<uint8_t*>(in)};
    _VDYUVImage frame{.data = out};
    vdConvertRGBImageToYUV(&rgb, &frame);
  };
  // The red field is the position of red in a pixel, 0 or 2. Frames hold four luma bytes and one
  // chroma pair, V first except for NV12. The first four cases map white to 235, the last two to
  // 254 or 255.
  const struct {
    void (*convert)(uint8_t*, const uint8_t*, int, int, int);
    int bytes, red, stride;
    Bytes frame;
  } kCases[] = {{NV21FromRGBA, 4, 0, 11, {82, 41, 235, 126, 240, 90}},
                {NV12FromBGRA, 4, 2, 3, {82, 41, 235, 126, 90, 240}},
                {NV21FromBGR, 3, 2, 8, {82, 41, 235, 126, 240, 90}},
                {yv12, 3, 0, 0, {82, 41, 235, 126, 240, 90}},
                {NV21FromRGB, 3, 0, 6, {76, 29, 254, 128, 255, 85}},
                {NV12FromRGBA, 4, 0, 8, {76, 29, 255, 127, 84, 255}}};
  for (const auto& c : kCases) {
    // Some strides are shorter than a row, such as 3 for 8 bytes or 0; the plane is then packed
    // tightly, and the converter has to assume the same. Alpha and padding hold 77, which must not
    // leak into the result.
    const auto rgb = TestPlane::Generate(std::max(c.stride, 2 * c.bytes), 2, [&](int x, int y) {
      // The absolute difference swaps red and blue when red sits at 2: positions 0, 1 and 2 pick
      // channels 2, 1 and 0.
      return x < 2 * c.bytes && x % c.bytes < 3
                 ? kPixels[y][x / c.bytes][std::abs(x % c.bytes - c.red)]
                 : 77;
    });
    Bytes frame(6);
    c.convert(frame.data(), rgb.data(), 2, 2, c.stride);
    EXPECT_EQ(frame, c.frame) << &c - kCases;
  }
}

TEST(Colour, YuvToRgbFollowsLayoutAndRule) {
  // A neutral block, then a red one.
  const Bytes nv21 = {0, 0, 0, 0, 16, 235, 0, 82, 128, 128, 240, 90};
  const Bytes nv12 = {0, 0, 0, 0, 16, 235, 0, 82, 128, 128, 90, 240};
  const struct {
    void (*convert)(const uint8_t*, uint8_t*, int, int, int);
    const Bytes& frame;
    Bytes red;
  } kCases[] = {{RGBFromNV21, nv21, {236, 16, 16}},       {BGRFromNV21, nv21, {16, 16, 236}},
                {BGRFromNV12, nv12, {16, 16, 236}},       {BGRXFromNV12, nv12, {16, 16, 236, 7}},
                {RGBAFromNV21, nv21, {236, 16, 16, 255}}, {RGBXFromNV12, nv12, {239, 15, 14, 7}}};
  for (const auto& c : kCases) {
    const int bytes = int(c.red.size());
    // One spare byte per row, prefilled with 7 like the rest, shows whether a converter writes
    // past its pixels. The fourth byte of the X formats must also keep its 7.
    TestPlane rgb(4 * bytes + 1, 2, 7);
    c.convert(c.frame.data(), rgb.data(), 4, 2, rgb.width());
    EXPECT_EQ(Bytes(&rgb.At(bytes, 1), &rgb.At(bytes + 3, 1)), Bytes(3, 235));
    EXPECT_EQ(Bytes(&rgb.At(3 * bytes, 1), &rgb.At(4 * bytes, 1)), c.red) << &c - kCases;
    EXPECT_EQ(rgb.At(4 * bytes, 0), 7);
  }

  Bytes yv12 = {0, 0, 0, 0, 16, 235, 0, 82, 128, 240, 128, 90};
  TestPlane rgb(12, 2);
  const _VDYUVImage frame{.data = yv12.data()};
  _VDRGBImage record{4, 2, 0, 0, rgb.data()};
  vdConvertYUVImageToRGB(&frame, &record);
  // This rule stretches luma, turning 16 into 0 and 235 into 254, while the NV12 call below leaves
  // both as they are. Luma 0 with red chroma would be negative in green and blue, so these clamp
  // to 0.
  EXPECT_EQ(rgb.RowValues(1), (Bytes{0, 0, 0, 254, 254, 254, 178, 0, 0, 255, 0, 0}));
  EXPECT_EQ(Made(vdNV12ToRGB, nv12.data(), 4, 2).RowValues(1),
            (Bytes{16, 16, 16, 235, 235, 235, 157, 0, 0, 239, 17, 14}));
}

TEST(Previews, AverageBlocksInsideTheWindow) {
  // The two buffers describe the same 4 x 4 picture, one with interleaved V and U, the other with
  // separate U and V planes.
  Bytes nv21(16, 80), i420(16, 80);
  nv21[15] = i420[15] = 127;
  nv21.insert(nv21.end(), {128, 128, 200, 100, 200, 100, 203, 75});
  i420.insert(i420.end(), {128, 100, 100, 75, 128, 200, 200, 203});
  const TestPlane half = Made(vdNV21ToRGBHalf, nv21.data(), 4, 4);
  EXPECT_EQ(half, TestPlane::FromRows({{75, 75, 75, 190, 27, 18}, {190, 27, 18, 207, 47, 0}}));
  // The window runs from column 1 to 9 and row -5 to 1 of the half-size preview, end excluded.
  // Clipped, it leaves a single pixel; the rest stays black.
  EXPECT_EQ(Made(vdYUV420PToRGBWindow, i420.data(), 4, 4, 1, -5, 9, 1, 2),
            TestPlane::FromRows({{0, 0, 0, 190, 27, 18}, {0, 0, 0, 0, 0, 0}}));
  // At factor 4 one pixel averages all 16 luma and all 4 chroma samples, so both layouts must
  // agree.
  const auto quarter = TestPlane::FromRows({{163, 44, 20}});
  EXPECT_EQ(Made(vdNV21ToRGBWindow, nv21.data(), 4, 4, 0, 0, 1, 1, 4), quarter);
  EXPECT_EQ(Made(vdYUV420PToRGBWindow, i420.data(), 4, 4, 0, 0, 1, 1, 4), quarter);

  // The pointer starts out non-null, so a null afterwards shows that the failing call cleared it.
  _VDRGBImage stale, *image = &stale;
  const ScopedFault fault(Fault::kAllocation, 1);
  vdNV12ToRGB(&image, nv21.data(), 4, 4);
  EXPECT_FALSE(image);
}

TEST(Previews, ChooseFactorAndWindowAroundAPoint) {
  const Bytes frame(1920 * 1080 * 3 / 2, 128);
  const TestPlane preview = Made(vdYUV420PToRGBWindowAt, frame.data(), 1920, 1080, 960, 540);
  // The frame shrinks by 4 to 480 x 270 and the point lands on (240, 135). A window of 240 x 240
  // around it covers columns 120 to 359 and rows 15 to 254.
  EXPECT_EQ(preview, TestPlane::Generate(3 * 480, 270, [](int x, int y) {
              return x / 3 >= 120 && x / 3 < 360 && y >= 15 && y < 255 ? 130 : 0;
            }));
  // A side of 1000 is halved, 1002 is quartered if allowed and halved otherwise. Around the corner
  // only the inner quadrant of the window remains, ending at 119.
  for (const auto& [side, may_quarter, height] :
       {std::tuple{1000, 1, 500}, {1002, 1, 250}, {1002, 0, 501}}) {
    const TestPlane corner = Made(vdNV21ToRGBWindowAt, frame.data(), side, side, 0, 0, may_quarter);
    EXPECT_EQ(corner.height(), height);
    EXPECT_EQ(PixelAt(corner, 119, 119), Bytes(3, 130));
    EXPECT_EQ(PixelAt(corner, 120, 119), Bytes(3, 0));
  }
}

TEST(GrayConverters, PickAndTurnRawBuffers) {
  // Only the lowest byte of a word counts, so 0xff0006 gives 6. Sizes are passed as rows, then
  // columns.
  const uint32_t words[] = {0x101, 0x202, 0x303, 0x404, 0x505, 0xff0006};
  EXPECT_EQ(Made(vdGrayFromWords, words, 2, 3), TestPlane::FromRows({{1, 2, 3}, {4, 5, 6}}));
  EXPECT_EQ(Made(vdGrayFromWordsRotate90CCW, words, 2, 3),
            TestPlane::FromRows({{3, 6}, {2, 5}, {1, 4}}));
  EXPECT_EQ(Made(vdGrayFromWordsRotate90CW, words, 2, 3),
            TestPlane::FromRows({{4, 1}, {5, 2}, {6, 3}}));
  EXPECT_EQ(Made(vdGrayFromWordsRotate180, words, 3, 2),
            TestPlane::FromRows({{6, 5}, {4, 3}, {2, 1}}));

  // Ramp samples equal their own offset, so the expected planes spell out which bytes were read:
  // the raw preview takes 64, 66, 69 and 71 and writes each twice.
  const TestPlane ramp = TestPlane::Generate(160, 1, [](int x, int) { return x; });
  EXPECT_EQ(Made(vdGrayFromDoubleStride, ramp.data(), 2, 2), TestPlane::FromRows({{0, 1}, {4, 5}}));
  EXPECT_EQ(Made(vdGrayFromFirstOf3, ramp.data(), 2, 2, 7), TestPlane::FromRows({{0, 3}, {7, 10}}));
  EXPECT_EQ(Made(vdGrayFromRaw10Preview, ramp.data(), 3, 8),
            TestPlane::FromRows({{64, 64, 66, 66, 69, 69, 71, 71},
                                 {64, 64, 66, 66, 69, 69, 71, 71},
                                 {124, 124, 126, 126, 129, 129, 131, 131}}));
  // Little-endian white, red, green and blue, with a padding byte 9 after the first row. Red
  // counts half and the others a quarter: 124 + 63 + 62 = 249 for white.
  const uint8_t rgb565[] = {0xff, 0xff, 0x00, 0xf8, 9, 0xe0, 0x07, 0x1f, 0x00};
  EXPECT_EQ(Made(vdGrayFromRGB565, rgb565, 2, 2, 5), TestPlane::FromRows({{249, 124}, {63, 62}}));

  _VDGrayImage stale, *image = &stale;
  const ScopedFault fault(Fault::kAllocation, 1);
  vdGrayFromWords(&image, words, 2, 3);
  EXPECT_FALSE(image);
}

TEST(GrayConverters, ReadEachRgbFormat) {
  uint16_t rgb565[] = {0xffff, 0x0841}, rgb444[] = {0xffff, 0x0123};
  uint8_t rgb24[] = {200, 200, 200, 30, 60, 90};
  uint32_t rgb32[] = {0xffc8c8c8, 0x5a3c1e};
  // A pair of ones means the converter left the prefilled image alone because it does not handle
  // that format. Of the mirrored results only the 32-bit one is reversed. The first field is the
  // topmost: 0x0123 gives 1 and 0x5a3c1e gives 0x5a.
  const struct {
    _VDRGBImage rgb;
    Bytes mean, mirrored, first_field;
  } kCases[] = {{{2, 1, 0, VD_RGB_565, rgb565}, {249, 7}, {249, 7}, {62, 2}},
                {{2, 1, 0, VD_RGB_444, rgb444}, {239, 31}, {239, 31}, {15, 1}},
                {{2, 1, 0, VD_RGB_24, rgb24}, {199, 59}, {1, 1}, {1, 1}},
                {{2, 1, 0, VD_RGB_32, rgb32}, {199, 59}, {59, 199}, {200, 90}},
                {{2, 1, 0, VD_RGB_48, rgb32}, {1, 1}, {1, 1}, {1, 1}}};
  const auto gray_of = [](auto convert, auto source) {
    const TestPlane gray(2, 1, 1);
    convert(source, Record(gray));
    return gray.RowValues(0);
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(gray_of(vdGrayFromRGBImage, &c.rgb), c.mean);
    EXPECT_EQ(gray_of(vdGrayFromRGBImageMirrored, &c.rgb), c.mirrored);
    EXPECT_EQ(gray_of(vdGrayFromRGBFirstField, &c.rgb), c.first_field);
  }
  EXPECT_EQ(gray_of(vdGrayFromRGB24Mean, rgb24), (Bytes{199, 59}));
}

TEST(GrayConverters, GrayStaysGrayInEachRgbFormat) {
  const TestPlane gray = TestPlane::FromRows({{200, 15}});
  std::array<uint16_t, 2> halves;
  std::array<uint32_t, 2> words;
  const auto fill = [&](int format, auto& pixels) {
    _VDRGBImage rgb{2, 1, 0, format, pixels.data()};
    vdRGBImageFromGray(&rgb, Record(gray));
    return std::vector<int>(pixels.begin(), pixels.end());
  };
  // Low bits are dropped: 200 becomes 25, 50 and 25 in 5, 6 and 5 bits, which packs to 0xce59.
  EXPECT_EQ(fill(VD_RGB_565, halves), (std::vector{0xce59, 0x0861}));
  EXPECT_EQ(fill(VD_RGB_444, halves), (std::vector{0xccc, 0}));
  EXPECT_EQ(fill(VD_RGB_32, words), (std::vector{0xc8c8c8, 0x0f0f0f}));
  EXPECT_EQ(Take(vdRGBFromGray(Record(gray))), TestPlane::FromRows({{200, 200, 200, 15, 15, 15}}));
}

TEST(GrayConverters, FloatsKeepEveryLevel) {
  // One more than three times each level, since the mean of equal channels is one low.
  TestPlane pixels =
      TestPlane::Generate(3 * 255, 1, [](int x, int) { return x / 3 + (x % 3 == 0); });
  // The width stops at level 254, because the extra one would not fit into a byte at 255.
  const _VDRGBImage rgb{255, 1, 0, VD_RGB_24, pixels.data()};
  const TestPlaneOf<float> levels(255, 1);
  vdFloatGrayFromRGBImage(&rgb, Record(levels));
  EXPECT_EQ(Take(vdRGBFromFloatGray(Record(levels))),
            TestPlane::Generate(3 * 255, 1, [](int x, int) { return x / 3; }));
}

TEST(GrayConverters, CopyAndCrop) {
  const TestPlane source = RandomPlane(9, 5, 1), copy(9, 5), crop(3, 2);
  vdCopyGrayImage(Record(source), Record(copy));
  EXPECT_EQ(copy, source);
  // The first rectangle includes its right and bottom edges, hence 3 x 2. The second reaches
  // column 9 of a 9-wide image and the third ends left of its start; both must leave the earlier
  // crop untouched.
  for (const _VDRect rect : {_VDRect{6, 3, 8, 4}, {7, 0, 9, 1}, {2, 2, 0, 3}}) {
    vdCropGrayImage(Record(source), Record(crop), &rect);
    EXPECT_EQ(crop, TestPlane(source.view().Crop({6, 3, 3, 2})));
  }
}

}  // namespace
}  // namespace vxcam::superphoto
