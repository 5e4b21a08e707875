#include "examples/picture/colours.h"

namespace vxcam::decoding {
namespace {

// Full range, as JFIF has it, in Q16 and rounded; in place, three bytes a pixel.
void RgbToYcc(uint8_t* row, int width) {
  for (uint8_t* pixel = row; pixel < row + 3 * width; pixel += 3) {
    const int r = pixel[0], g = pixel[1], b = pixel[2];
    pixel[0] = uint8_t((19595 * r + 38470 * g + 7471 * b + 32768) >> 16);
    pixel[1] = uint8_t((-11059 * r - 21709 * g + 32768 * b + (128 << 16) + 32767) >> 16);
    pixel[2] = uint8_t((32768 * r - 27439 * g - 5329 * b + (128 << 16) + 32767) >> 16);
  }
}

// Ink to light, from four bytes a pixel to three, in place. Adobe's files store each ink inverted,
// 255 where there is none, which is already the share of light that it lets through.
void CmykToRgb(uint8_t* row, int width, bool inverted) {
  const int flip = inverted ? 0 : 255;
  for (int x = 0; x < width; ++x) {
    const uint8_t* ink = row + 4 * x;
    const int c = ink[0] ^ flip, m = ink[1] ^ flip, y = ink[2] ^ flip, k = ink[3] ^ flip;
    uint8_t* light = row + 3 * x;  // not past the ink still to be read
    light[0] = uint8_t((c * k + 127) / 255);
    light[1] = uint8_t((m * k + 127) / 255);
    light[2] = uint8_t((y * k + 127) / 255);
  }
}

}  // namespace

std::optional<std::pair<J_COLOR_SPACE, Colours>> ColoursOf(const jpeg_decompress_struct& codec) {
  switch (codec.jpeg_color_space) {
    case JCS_GRAYSCALE:
      return {{JCS_GRAYSCALE, Colours::kGrey}};
    case JCS_YCbCr:
      return {{JCS_YCbCr, Colours::kYcc}};
    case JCS_RGB:
      return {{JCS_RGB, Colours::kRgb}};
    case JCS_CMYK:
    case JCS_YCCK:  // which the decoder turns to CMYK
      return {{JCS_CMYK, codec.saw_Adobe_marker ? Colours::kInvertedCmyk : Colours::kCmyk}};
    default:
      return std::nullopt;
  }
}

void ReadRowPair(jpeg_decompress_struct& codec, Colours colours, JSAMPARRAY rows, int y,
                 Picture& picture) {
  const int step = colours == Colours::kGrey ? 1 : 3;
  const int width = int(codec.output_width);
  for (int i = 0; i < 2; ++i) {
    jpeg_read_scanlines(&codec, rows + i, 1);
    if (colours == Colours::kCmyk || colours == Colours::kInvertedCmyk)
      CmykToRgb(rows[i], width, colours == Colours::kInvertedCmyk);
    if (colours != Colours::kGrey && colours != Colours::kYcc) RgbToYcc(rows[i], width);
    uint8_t* luma = picture.luma() + size_t(y + i) * picture.width;
    for (int x = 0; x < picture.width; ++x) luma[x] = rows[i][x * step];
  }
  if (step == 1) return;
  uint8_t* chroma = picture.chroma() + size_t(y / 2) * picture.width;
  for (int x = 0; x < picture.width; ++x) {
    const int at = (x & ~1) * 3 + 2 - (x & 1);
    chroma[x] = (rows[0][at] + rows[0][at + 3] + rows[1][at] + rows[1][at + 3] + 2) / 4;
  }
}

}  // namespace vxcam::decoding
