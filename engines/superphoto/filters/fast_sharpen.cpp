// The interior and the border blur in a different order, round differently and sample the mask
// differently. Neither can stand in for the other.
#include "engines/superphoto/filters/fast_sharpen.h"

#include "engines/superphoto/filters/mask_strip.h"
#include "engines/superphoto/filters/separable.h"
#include "engines/superphoto/runtime/gray_image.h"

namespace vxcam::superphoto {
namespace {

constexpr std::array kWeights{120, 240, 304, 240, 120};
constexpr int kRadius = 2;
constexpr int kHalfGainLimit = 30;     // in quarter levels; half of the gain is held to this
constexpr int kMaxAmountQ3 = 1 << 14;  // the least detail saturates here

using Taps = Window<uint8_t, kWeights.size()>;

// The interior ends after a whole number of groups of eight columns.
FbRect InteriorOf(ConstPlane plane) {
  const int x = std::min(kRadius, plane.width);
  const int y = std::min(kRadius, plane.height);
  return {x, y, std::max(plane.width / 8 - 1, 0) * 8, std::max(plane.height - 2 * kRadius, 0)};
}

void SharpenInteriorRun(Taps columns, const uint8_t* in, const uint8_t* protection, int amount_q3,
                        uint8_t* __restrict out, int count) {
  // A larger detail saturates the output anyway; without it everything fits 16-bit lanes.
  const int16_t most = int16_t(INT16_MAX / std::max(std::abs(amount_q3), 1));
  const int16_t least = int16_t(-most);
  for (int i = 0; i < count; ++i) {
    const int16_t detail = int16_t(QuarterDetail<kWeights>(in[i], columns, i));
    const int16_t gain = int16_t(std::min(std::max(detail, least), most) * amount_q3) >> 3;
    const int16_t limited = std::clamp<int16_t>(gain, -kHalfGainLimit, kHalfGainLimit);
    const int16_t change = int16_t((limited >> 1) + (gain >> 1)) >> 2;
    const int16_t sharpened = std::clamp<int16_t>(int16_t(in[i] + change), 0, 255);
    out[i] = uint8_t(Mix(protection[i], in[i], sharpened));
  }
}

void SharpenInterior(ConstPlane source, Plane destination, ConstPlane mask, int amount_q3,
                     FbRect area) {
  // The step along a row serves for the rows too.
  const MaskStepQ8 mask_index(mask.width, source.width);
  ForEachStrip({area.x, area.width}, [&](Strip strip) {
    MaskStrip protection(mask, strip, mask_index);
    uint8_t blur[kMaxStripWidth + 2 * kRadius];
    for (int y = area.y; y < Bottom(area); ++y) {
      BlurRun<kWeights, Rounding::kDown>(
          VerticalWindow<kWeights.size()>(source, strip.x - kRadius, y), blur,
          strip.width + 2 * kRadius);
      SharpenInteriorRun({blur, blur + 1, blur + 2, blur + 3, blur + 4}, &source.At(strip.x, y),
                         protection.Weights(mask_index(y)), amount_q3, &destination.At(strip.x, y),
                         strip.width);
    }
  });
}

// One side of the border, and the rows that its vertical taps stay within.
struct Side {
  FbRect area;
  FbRect taps;
};

std::array<Side, 4> SidesAround(FbRect interior, FbRect bounds) {
  const auto [top, bottom, left, right] = BandsAround(interior, bounds);
  return {{{top, top}, {left, bounds}, {right, bounds}, {bottom, bottom}}};
}

void BlurSide(ConstPlane source, Plane blurred, FbRect area) {
  for (int y = area.y; y < Bottom(area); ++y) {
    BlurAlongRow<kWeights>(source.Row(y), source.width, {area.x, area.width},
                           blurred.Row(y) + area.x);
  }
}

void SharpenSide(Plane image, ConstPlane blurred, ConstPlane mask, int amount_q3, Side side) {
  const MaskScale mask_column(mask.width, image.width);
  const MaskScale mask_row(mask.height, image.height);
  ForEachStrip({side.area.x, side.area.width}, [&](Strip strip) {
    MaskStrip protection(mask, strip, mask_column);
    for (int y = side.area.y; y < Bottom(side.area); ++y) {
      const Taps rows =
          VerticalWindow<kWeights.size()>(blurred.Crop(side.taps), strip.x, y - side.taps.y);
      const uint8_t* const weights = protection.Weights(mask_row(y));
      uint8_t* const row = &image.At(strip.x, y);
      for (int i = 0; i < strip.width; ++i) {
        const int gain = QuarterDetail<kWeights>(row[i], rows, i) * amount_q3 / 8;
        const int change = (gain + std::clamp(gain, -kHalfGainLimit, kHalfGainLimit)) / 2;
        row[i] = uint8_t(Mix(weights[i], row[i], ClampToByte((4 * row[i] + change) / 4)));
      }
    }
  });
}

// The destination lends its border to the horizontal blur, so the result goes through the source.
void SharpenBorder(Plane source, Plane destination, ConstPlane mask, int amount_q3) {
  const auto sides = SidesAround(InteriorOf(source), source.bounds());
  for (const Side& side : sides) BlurSide(source, destination, side.area);
  for (const Side& side : sides) SharpenSide(source, destination, mask, amount_q3, side);
  for (const Side& side : sides) {
    if (!IsEmpty(side.area)) CopyPlane(source.Crop(side.area), destination.Crop(side.area));
  }
}

}  // namespace

void vdFastSharpenRun(Plane source, Plane destination, ConstPlane mask, float amount, int threads) {
  const int amount_q3 = std::clamp(SaturateCast(amount * 8), -kMaxAmountQ3, kMaxAmountQ3);
  const FbRect interior = InteriorOf(source);
  RunOrSpawn(threads, [&](Part part) {
    const Range read = vdSplitRangeOverlap4(part, source.height);
    const FbRect band{interior.x, read.first + kRadius, interior.width,
                      read.last - read.first - 2 * kRadius};
    if (!IsEmpty(band)) SharpenInterior(source, destination, mask, amount_q3, band);
  });
  SharpenBorder(source, destination, mask, amount_q3);
}

}  // namespace vxcam::superphoto
