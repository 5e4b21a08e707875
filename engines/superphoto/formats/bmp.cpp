/*
 * Builds, reads and decodes the 54-byte header and packed rows of an uncompressed BMP file held in
 * memory. Reading and writing a header share the same Field offsets and leave it to
 * BmpShape::PixelBytes to say whether a shape is usable, with 0 for a refusal. DecodeBmp checks
 * the header, then the length, and only then makes an image, which ReverseRows turns into top-down
 * RGB in place.
 */
#include "engines/superphoto/formats/bmp.h"

#include "vxcam/superphoto_bmp.h"
#include "vxcam/superphoto_rgb.h"

namespace vxcam::superphoto {
namespace {

// A little-endian number in the header.
template <typename Int>
struct Field {
  Int Get(const uint8_t* header) const {
    uint32_t value = 0;
    for (size_t i = 0; i < sizeof(Int); ++i) value |= uint32_t{header[offset + i]} << 8 * i;
    return Int(value);
  }
  void Set(uint8_t* header, int32_t value) const {
    for (size_t i = 0; i < sizeof(Int); ++i) header[offset + i] = uint8_t(value >> 8 * i);
  }

  size_t offset;
};

constexpr Field<int16_t> kSignature{0};
constexpr Field<int32_t> kFileSize{2};
constexpr Field<int32_t> kPixelOffset{10};
constexpr Field<int32_t> kInfoSize{14};
constexpr Field<int32_t> kWidth{18};
constexpr Field<int32_t> kHeight{22};
constexpr Field<int16_t> kPlanes{26};
constexpr Field<int16_t> kBitsPerPixel{28};
constexpr Field<int32_t> kCompression{30};
constexpr Field<int32_t> kImageSize{34};

constexpr int16_t kBmpSignature = 'B' | 'M' << 8;

}  // namespace

int BmpShape::PixelBytes() const {
  // Fewer than 8 bits would make bytes_per_pixel() 0, and the division below undefined; more than
  // INT16_MAX would not fit the header's 16-bit field.
  if (width < 1 || height < 1 || bits_per_pixel < 8 || bits_per_pixel > INT16_MAX) return 0;
  const int64_t pixels = int64_t{width} * height;
  // Dividing the limit avoids an overflowing product. At 3 bytes a pixel up to 715827864 pixels
  // pass, or 2147483592 bytes, and adding the header still fits an int.
  if (pixels > (INT32_MAX - kBmpHeaderBytes) / bytes_per_pixel()) return 0;
  return int(pixels) * bytes_per_pixel();
}

BmpHeader MakeBmpHeader(BmpShape shape) {
  // Zeroed first, since the compression field is not set below and GetBmpImageHeader accepts only
  // 0 there.
  BmpHeader header{};
  kSignature.Set(header.data(), kBmpSignature);
  kPixelOffset.Set(header.data(), kBmpHeaderBytes);
  kInfoSize.Set(header.data(), kBmpHeaderBytes - kInfoSize.offset);
  kPlanes.Set(header.data(), 1);
  SetBmpImageHeader(header.data(), shape.width, shape.height, shape.bits_per_pixel);
  return header;
}

void ReverseRows(Plane pixels) {
  for (int top = 0, bottom = pixels.height - 1; top < bottom; ++top, --bottom)
    std::swap_ranges(pixels.Row(top), pixels.Row(top) + pixels.width, pixels.Row(bottom));
  // A separate pass, so that the middle row of an odd height, which the loop above leaves in
  // place, has red and blue exchanged too. The width has to be a multiple of 3, or x + 2 runs past
  // the row.
  for (int y = 0; y < pixels.height; ++y) {
    for (int x = 0; x < pixels.width; x += 3) std::swap(pixels.At(x, y), pixels.At(x + 2, y));
  }
}

_VDRGBImage* DecodeBmp(std::span<const uint8_t> file) {
  if (file.size() < kBmpHeaderBytes) return nullptr;
  BmpShape shape;
  const size_t bytes =
      GetBmpImageHeader(file.data(), &shape.width, &shape.height, &shape.bits_per_pixel);
  const std::span<const uint8_t> rows = file.subspan(kBmpHeaderBytes);
  if (bytes == 0 || bytes > rows.size() || !shape.is_rgb()) return nullptr;

  _VDRGBImage* image = vdCreateRGBImage(shape.width, shape.height, VD_RGB_24);
  if (!image) return nullptr;
  const Plane pixels(static_cast<uint8_t*>(image->data), image->stride, image->height);
  std::ranges::copy(rows.first(bytes), pixels.data);
  ReverseRows(pixels);
  return image;
}

}  // namespace vxcam::superphoto

using namespace vxcam;
using namespace vxcam::superphoto;

int GetBmpImageHeader(const uint8_t* header, int* width, int* height, int* bitsPerPixel) {
  if (!header || !width || !height || !bitsPerPixel) return 0;
  *width = kWidth.Get(header);
  *height = kHeight.Get(header);
  *bitsPerPixel = kBitsPerPixel.Get(header);
  // The outputs are already written here, so after a result of 0 they may hold values that were
  // refused.
  if (kSignature.Get(header) != kBmpSignature || kCompression.Get(header) != 0) return 0;
  return BmpShape{*width, *height, *bitsPerPixel}.PixelBytes();
}

int SetBmpImageHeader(uint8_t* header, int width, int height, int bitsPerPixel) {
  if (!header) return 0;
  const int bytes = BmpShape{width, height, bitsPerPixel}.PixelBytes();
  kWidth.Set(header, width);
  kHeight.Set(header, height);
  kBitsPerPixel.Set(header, bitsPerPixel);
  kImageSize.Set(header, bytes);
  kFileSize.Set(header, kBmpHeaderBytes + bytes);
  return 1;
}
