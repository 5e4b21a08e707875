/*
 * Walks the mosaic's sites at even steps across the RGB image and blends, for each, four adjacent
 * pixels in the one channel that the site carries. Step gives the spacing, and Tap the pixel and
 * fraction from which the loop forms its fixed-point weights.
 */
#include "engines/superphoto/bayer/remosaic.h"

#include "engines/common/numeric.h"

namespace vxcam::superphoto {
namespace {

constexpr float kLeadingMargin = 2.0f;
constexpr float kTrailingMargin = 3.5f;

float Step(int from, int to) {
  // 100 pixels onto 64 sites give 94.5 / 63 = 1.5, so the last site lands on 2 + 63 * 1.5 = 96.5.
  // A single site has no spacing to divide by.
  return to > 1 ? (float(from) - (kLeadingMargin + kTrailingMargin)) / float(to - 1) : 0.0f;
}

// A position as a pixel that has a successor, and the way toward that.
struct Tap {
  Tap(float position, int size)
      : index(std::clamp(SaturateCast(position), 0, size - 2)),
        fraction(std::clamp(position - float(index), 0.0f, 1.0f)) {}

  // Declared before fraction, whose initialiser reads it.
  int index;
  float fraction;
};

}  // namespace

void vdResampleRGB48ToBayer(ConstRgb48 rgb, Mosaic mosaic) {
  constexpr int kChannelOfSite[2][2] = {{1, 0}, {2, 1}};
  const int width = rgb.width / 3;
  if (width < 2 || rgb.height < 2) return;
  const float step_x = Step(width, mosaic.width), step_y = Step(rgb.height, mosaic.height);
  for (int y = 0; y < mosaic.height; ++y) {
    const Tap row(kLeadingMargin + step_y * float(y), rgb.height);
    const float down_q16 = row.fraction * kOneQ16;
    const uint32_t down = SaturateCast<uint32_t>(down_q16);
    float position = kLeadingMargin;
    for (int x = 0; x < mosaic.width; ++x, position += step_x) {
      const Tap column(position, width);
      const uint32_t right = SaturateCast<uint32_t>(column.fraction * kOneQ16);
      const uint32_t both = SaturateCast<uint32_t>(column.fraction * down_q16);
      const uint16_t* upper = &rgb.At(3 * column.index + kChannelOfSite[y % 2][x % 2], row.index);
      const uint16_t* lower = upper + rgb.stride;
      // The four weights add up to kOneQ16 however they were rounded, so a flat area keeps its
      // level. An offset of 3 is the same channel one pixel on.
      const uint32_t sum = (kOneQ16 - down - right + both) * upper[0] + (right - both) * upper[3] +
                           (down - both) * lower[0] + both * lower[3];
      mosaic.At(x, y) = uint16_t(sum >> 16);
    }
  }
}

}  // namespace vxcam::superphoto
