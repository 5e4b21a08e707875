// Gray images from other pixel layouts, and back. Each converter is a rule for one pixel.

#include <array>
#include <functional>

#include "engines/common/numeric.h"
#include "engines/superphoto/runtime/records.h"
#include "vxcam/superphoto_gray.h"
#include "vxcam/superphoto_rgb.h"

namespace vxcam::superphoto {
namespace {

using Bytes3 = std::array<uint8_t, 3>;

// Every pixel becomes rule(x, y). The rule is a copy, which no store can alias.
template <typename T, typename Rule>
void Paint(PlaneView<T> out, const Rule rule) {
  for (int y = 0; y < out.height; ++y) {
    T* __restrict row = out.Row(y);
    // The cast to T is part of the conversion: for byte images it keeps the low 8 bits of whatever
    // the rule returns.
    for (int x = 0; x < out.width; ++x) row[x] = T(rule(x, y));
  }
}

template <typename Rule>
void PaintNew(_VDGrayImage** out, const void* source, int width, int height, Rule rule) {
  // What *out held before is overwritten, not released. A null source stores null.
  if (!out) return;
  *out = source ? vdCreateGrayImage(width, height) : nullptr;
  // This runs even when *out is null, so it relies on ViewOf giving a view without rows for that.
  Paint(ViewOf(*out), rule);
}

// Each pixel of `to` becomes convert(the same pixel of `from`). Both have the size of `size`.
template <typename From, typename To, typename Convert>
void Map(const void* from, void* to, const _VDGrayImage& size, Convert convert) {
  if (!from || !to) return;
  // Both sides are read as tightly packed pixels, so a stride wider than the row has no place
  // here.
  const PlaneView in(static_cast<const From*>(from), size.width, size.height);
  Paint(PlaneView(static_cast<To*>(to), size.width, size.height),
        [=](int x, int y) { return convert(in.At(x, y)); });
}

template <typename Pixel, typename Convert>
void ToGray(const _VDRGBImage* rgb, int format, _VDGrayImage* gray, Convert convert) {
  // A format that doesn't match is skipped silently, which lets callers try one format after
  // another and have at most one act. The size comes from the gray image alone; that of the RGB
  // image isn't compared.
  if (rgb && gray && rgb->format == format)
    Map<Pixel, uint8_t>(rgb->data, gray->data, *gray, convert);
}

template <typename Pixel, typename Convert>
void FromGray(const _VDGrayImage* gray, _VDRGBImage* rgb, int format, Convert convert) {
  if (rgb && gray && rgb->format == format)
    Map<uint8_t, Pixel>(gray->data, rgb->data, *gray, convert);
}

template <typename Sample, typename Level>
_VDRGBImage* NewRgb(const _VDGrayImage* gray, Level level) {
  // The new image has a stride of exactly three bytes a pixel, which is what lets Map treat its
  // data as packed Bytes3.
  _VDRGBImage* rgb =
      HasData(gray) ? vdCreateRGBImage(gray->width, gray->height, VD_RGB_24) : nullptr;
  if (!rgb) return nullptr;
  Map<Sample, Bytes3>(gray->data, rgb->data, *gray, [=](Sample sample) {
    const uint8_t value = level(sample);
    return Bytes3{value, value, value};
  });
  return rgb;
}

// A third of the sum of three channels, scaled from their depth to 8 bits.
template <int kBits>
constexpr unsigned Mean(unsigned sum) {
  // The third is rounded down, so a full sum falls just short: with one as 65536 it is 21845, and
  // 765 * 21845 >> 16 is 254, not 255.
  constexpr unsigned kThirdQ16 = kOneQ16 / 3;
  return sum * kThirdQ16 >> (8 + kBits);
}

constexpr auto kMeanOf24 = [](Bytes3 p) { return Mean<8>(p[0] + p[1] + p[2]); };
constexpr auto kMeanOf32 = [](uint32_t p) {
  // Only the sum matters, so the order of the three channels is irrelevant. The top byte is
  // ignored.
  return Mean<8>((p & 255) + (p >> 8 & 255) + (p >> 16 & 255));
};
constexpr auto kMeanOf565 = [](uint16_t p) {
  // The two 5-bit fields are doubled to the 6-bit scale of the middle one before adding. The
  // largest sum is 62 + 63 + 62 = 187, which becomes 249.
  return Mean<6>(2 * (p >> 11) + (p >> 5 & 63) + 2 * (p & 31));
};
constexpr auto kMeanOf444 = [](uint16_t p) {
  return Mean<4>((p >> 8 & 15) + (p >> 4 & 15) + (p & 15));
};

}  // namespace
}  // namespace vxcam::superphoto

using namespace vxcam;
using namespace vxcam::superphoto;

void vdGrayFromDoubleStride(_VDGrayImage** out, const uint8_t* source, int height, int width) {
  const ConstPlane in(source, width, height);
  // Every second row is taken: a height of 3 reads rows 0, 2 and 4. The source must therefore hold
  // 2 * height - 1 rows of width bytes.
  PaintNew(out, source, width, height, [=](int x, int y) { return in.At(x, 2 * y); });
}

void vdGrayFromRGB565(_VDGrayImage** out, const uint8_t* source, int height, int width,
                      int strideBytes) {
  // The view is strideBytes wide, so its columns are bytes and the rule must scale x by the pixel
  // size itself.
  const ConstPlane in(source, strideBytes, height);
  PaintNew(out, source, width, height, [=](int x, int y) {
    // The low byte of each pixel comes first, whatever the byte order of the machine.
    const int pixel = in.At(2 * x, y) | in.At(2 * x + 1, y) << 8;
    // The top field counts for about a half and the other two for a quarter each. The sum peaks at
    // 124 + 63 + 62 = 249, so it fits a byte.
    return 4 * (pixel >> 11) + (pixel >> 5 & 63) + 2 * (pixel & 31);
  });
}

void vdGrayFromFirstOf3(_VDGrayImage** out, const uint8_t* source, int height, int width,
                        int strideBytes) {
  const ConstPlane in(source, strideBytes, height);
  PaintNew(out, source, width, height, [=](int x, int y) { return in.At(3 * x, y); });
}

void vdGrayFromWords(_VDGrayImage** out, const uint32_t* source, int height, int width) {
  const PlaneView in(source, width, height);
  // The words aren't scaled or clamped: Paint keeps their low byte, so 300 is stored as 44.
  PaintNew(out, source, width, height, [=](int x, int y) { return in.At(x, y); });
}

void vdGrayFromWordsRotate90CCW(_VDGrayImage** out, const uint32_t* source, int width, int height) {
  // width and height are those of the result, so the source is height wide and width high. The
  // first output pixel is the source's top right one.
  const PlaneView in(source, height, width);
  PaintNew(out, source, width, height, [=](int x, int y) { return in.At(height - 1 - y, x); });
}

void vdGrayFromWordsRotate90CW(_VDGrayImage** out, const uint32_t* source, int width, int height) {
  const PlaneView in(source, height, width);
  // Here the first output pixel is the source's bottom left one.
  PaintNew(out, source, width, height, [=](int x, int y) { return in.At(y, width - 1 - x); });
}

void vdGrayFromWordsRotate180(_VDGrayImage** out, const uint32_t* source, int height, int width) {
  const PlaneView in(source, width, height);
  PaintNew(out, source, width, height,
           [=](int x, int y) { return in.At(width - 1 - x, height - 1 - y); });
}

void vdGrayFromRaw10Preview(_VDGrayImage** out, const uint8_t* raw, int height, int width) {
  constexpr int kLeadingBytes = 64, kSparePixels = 16;
  // A row holds sixteen pixels more than the width, at five bytes for four pixels: a width of 4000
  // gives 4016 * 5 / 4 = 5020 bytes.
  const ptrdiff_t stride = ptrdiff_t((int64_t{width} + kSparePixels) * 5 / 4);
  // The first four bytes of each five are the high bits of four pixels.
  PaintNew(out, raw, width, height, [=](int x, int y) {
    // Only even rows and even columns are sampled, and each sample fills a 2 x 2 block. For x = 7
    // and y = 3 this is row 2, byte 5 + 2 = 7.
    return raw[kLeadingBytes + (y & ~1) * stride + x / 4 * 5 + (x & 2)];
  });
}

_VDRGBImage* vdRGBFromGray(const _VDGrayImage* gray) {
  return NewRgb<uint8_t>(gray, std::identity());
}

_VDRGBImage* vdRGBFromFloatGray(const _VDGrayImage* gray) {
  return NewRgb<float>(gray, [](float level) { return SaturateCast<uint8_t>(level * 255.0f); });
}

void vdGrayFromRGB24Mean(const uint8_t* source, _VDGrayImage* gray) {
  if (gray) Map<Bytes3, uint8_t>(source, gray->data, *gray, kMeanOf24);
}

void vdFloatGrayFromRGBImage(const _VDRGBImage* rgb, _VDGrayImage* gray) {
  if (!rgb || !gray || rgb->format != VD_RGB_24) return;
  // The mean is taken in 8 bits first and then scaled to 0 ... 1, so the result has no more than
  // 256 levels.
  Map<Bytes3, float>(rgb->data, gray->data, *gray,
                     [](Bytes3 pixel) { return float(kMeanOf24(pixel)) * (1.0f / 255); });
}

void vdGrayFromRGBImage(const _VDRGBImage* rgb, _VDGrayImage* gray) {
  // The formats exclude each other, so at most one of these calls writes. For a format not listed
  // the gray image stays as it is.
  ToGray<uint16_t>(rgb, VD_RGB_565, gray, kMeanOf565);
  ToGray<uint16_t>(rgb, VD_RGB_444, gray, kMeanOf444);
  ToGray<Bytes3>(rgb, VD_RGB_24, gray, kMeanOf24);
  ToGray<uint32_t>(rgb, VD_RGB_32, gray, kMeanOf32);
}

void vdGrayFromRGBImageMirrored(const _VDRGBImage* rgb, _VDGrayImage* gray) {
  if (!rgb || !rgb->data || !HasData(gray) || rgb->format == VD_RGB_24) return;
  if (rgb->format != VD_RGB_32) return vdGrayFromRGBImage(rgb, gray);
  const PlaneView in(static_cast<const uint32_t*>(rgb->data), gray->width, gray->height);
  Paint(ViewOf(gray), [=](int x, int y) { return kMeanOf32(in.At(in.width - 1 - x, y)); });
}

void vdGrayFromRGBFirstField(const _VDRGBImage* rgb, _VDGrayImage* gray) {
  // The field keeps the scale of its format: 0 ... 62 here, 0 ... 15 for VD_RGB_444 and 0 ... 255
  // for VD_RGB_32.
  ToGray<uint16_t>(rgb, VD_RGB_565, gray, [](uint16_t pixel) { return pixel >> 10 & 62; });
  ToGray<uint16_t>(rgb, VD_RGB_444, gray, [](uint16_t pixel) { return pixel >> 8 & 15; });
  ToGray<uint32_t>(rgb, VD_RGB_32, gray, [](uint32_t pixel) { return pixel >> 16 & 255; });
}

void vdRGBImageFromGray(_VDRGBImage* rgb, const _VDGrayImage* gray) {
  FromGray<uint16_t>(gray, rgb, VD_RGB_565,
                     [](int v) { return v >> 3 << 11 | v >> 2 << 5 | v >> 3; });
  // The multiplication copies the upper four bits into all three fields: 0xAB becomes 0xA, then
  // 0xAAA.
  FromGray<uint16_t>(gray, rgb, VD_RGB_444, [](int v) { return (v >> 4) * 0x111; });
  FromGray<uint32_t>(gray, rgb, VD_RGB_32, [](int v) { return v * 0x010101; });
}

void vdCopyGrayImage(const _VDGrayImage* source, _VDGrayImage* destination) {
  if (!HasData(source)) return;
  // The corners of the rectangle are inclusive, hence the - 1.
  const _VDRect all = {0, 0, source->width - 1, source->height - 1};
  vdCropGrayImage(source, destination, &all);
}

void vdCropGrayImage(const _VDGrayImage* source, _VDGrayImage* destination, const _VDRect* rect) {
  if (!HasData(source) || !destination || !destination->data || !rect) return;
  const ConstPlane in = ViewOf(source);
  const auto [x0, y0, x1, y1] = *rect;
  // With both corners inside and in order, the whole rectangle is inside. Anything else is
  // refused, not clipped.
  if (!in.Contains(x0, y0) || !in.Contains(x1, y1) || x1 < x0 || y1 < y0) return;
  const ConstPlane crop = in.Crop({x0, y0, x1 - x0 + 1, y1 - y0 + 1});
  // The rows are written packed at the crop's width. The destination's own width and height are
  // neither read nor updated, so the caller must provide room for the crop.
  CopyPlane(crop, Plane(destination->data, crop.width, crop.height));
}
