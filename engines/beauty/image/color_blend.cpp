#include "engines/beauty/image/color_blend.h"

#include "engines/beauty/image/cell_walker.h"

namespace vxcam::beauty {
namespace {

constexpr int kPlanarGrid = 8;
constexpr int kBlackWeight = 50;  // of 255
constexpr int kRunLength = 256;

// Empty for a rectangle that cannot be blended.
FbRect Aligned(FbRect rect, const FbImage& image) {
  if (IsInterleaved422(image.format)) {
    if (!FbRectInside(rect, image.width, image.height)) return {};
    return {rect.x & ~1, rect.y, std::max(rect.width & ~1, 2), rect.height};
  }
  if (rect.x < 0 || rect.y < 0 || IsEmpty(rect)) return {};
  const auto snap = [](int64_t position) { return int(position & -kPlanarGrid); };
  const auto length = [&](int64_t first, int size, int limit) {
    return snap(std::min<int64_t>(first + size + 1, limit)) - snap(first);
  };
  return {snap(rect.x), snap(rect.y), length(rect.x, rect.width, image.width),
          length(rect.y, rect.height, image.height)};
}

// `weights` belong to the `count` pixels from (x, y).
void MoveSamples(Channel channel, int x, int y, const ByteTable& table, const uint8_t* weights,
                 int count) {
  uint8_t* samples = &channel.AtPixel(x, y);
  for (int i = 0; i < count >> channel.shift_x; ++i) {
    uint8_t& sample = samples[i * channel.step];
    sample += ((table[sample] - sample) * weights[i << channel.shift_x]) >> 8;
  }
}

void BlendRow(const YccView& picture, FbPoint start, int width, UpsampledRow mask,
              const YccTables& tables) {
  const bool has_chroma = start.y % (1 << picture.cb.shift_y) == 0;
  uint8_t weights[kRunLength];
  for (int done = 0; done < width; done += kRunLength) {
    const int x = start.x + done;
    const int count = std::min(width - done, kRunLength);
    if (mask.IsZero(done, done + count - 1)) continue;
    mask.CopyTo(weights, done, count, 0);
    for (int i = 0; i < count; ++i) {
      weights[i] = (std::min(picture.y.At(x + i, start.y) + kBlackWeight, 255) * weights[i]) >> 8;
    }
    MoveSamples(picture.y, x, start.y, tables.y, weights, count);
    if (!has_chroma) continue;
    MoveSamples(picture.cb, x, start.y, tables.cb, weights, count);
    MoveSamples(picture.cr, x, start.y, tables.cr, weights, count);
  }
}

}  // namespace

FbStatus FbColorBlend(const FbImage& image, FbRect rect, const YccTables& tables, ConstPlane mask) {
  if (!IsRetouchFormat(image.format)) return kFbUnsupported;
  if (!FbImageIsValid(&image) || !mask || IsEmpty(mask.bounds()) || mask.width > image.width) {
    return kFbBadArgument;
  }
  rect = Aligned(rect, image);
  if (!FbRectInside(rect, image.width, image.height)) return kFbBadArgument;

  const int shift = FbLog2(std::bit_ceil(unsigned(image.width / mask.width)));
  // Not four shifts: GCC 12 for ARMv7 joins those into one vector shift and loses its count.
  const int cell = 1 << shift;
  const FbRect cells = Intersect(
      {rect.x / cell, rect.y / cell, rect.width / cell, rect.height / cell}, mask.bounds());
  const YccView picture = YccView::Of(image);
  for (int y = 0; y < cells.height << shift; ++y) {
    // The last row of cells has no samples below it to lean on, and repeats the one above.
    const bool repeats = shift > 0 && cells.height > 1 && y >> shift == cells.height - 1;
    const UpsampledRow weights(mask.Crop(cells), {shift, shift}, repeats ? y - cell : y);
    BlendRow(picture, {rect.x, rect.y + y}, cells.width << shift, weights, tables);
  }
  return kFbOk;
}

}  // namespace vxcam::beauty
