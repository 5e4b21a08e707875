// The formulas between an RGB pixel and a YCbCr pixel. They differ in range and in rounding.
#pragma once

#include "engines/common/numeric.h"
#include "engines/common/ycc_view.h"

namespace vxcam::superphoto {

struct RgbBytes {
  uint8_t r;
  uint8_t g;
  uint8_t b;
};

// Weights in Q8, chosen so that no result leaves a byte.
struct FixedToYcc {
  struct Weights {
    constexpr uint8_t operator()(RgbBytes p) const {
      // The shift floors negative sums as well, and the 128 before it makes that rounding to
      // nearest. Blue of 255 in kToLimitedYcc gives 112 * 255 + 128 = 28688, then 112, then 240
      // for cb.
      return uint8_t(((r * p.r + g * p.g + b * p.b + 128) >> 8) + offset);
    }
    int r, g, b, offset;
  };
  constexpr Ycc operator()(RgbBytes pixel) const { return {y(pixel), cb(pixel), cr(pixel)}; }

  Weights y, cb, cr;
};

// The chroma weights of each row add up to 0, so every gray pixel gets exactly 128. The luma
// weights add up to 220, which puts white at 219 + 16 = 235.
inline constexpr FixedToYcc kToLimitedYcc = {
    {66, 129, 25, 16}, {-38, -74, 112, 128}, {112, -94, -18, 128}};
// The largest chroma weight is 127 because 128 would take pure blue to 256. The luma weights add
// up to 255, so white comes out as 254.
inline constexpr FixedToYcc kToFullYcc = {
    {76, 150, 29, 0}, {-43, -84, 127, 128}, {127, -106, -21, 128}};

struct FixedToRgb {
  constexpr RgbBytes operator()(Ycc p) const {
    // A least_luma equal to black stops dark samples from going negative before the chroma is
    // added. For y = 0 and cr = 240, red is 178 with kFromLimitedYcc but 160 with
    // kFromLimitedYccRounded, which has no such floor.
    const int luma = gain * (std::max<int>(p.y, least_luma) - black) + rounding;
    const int cb = p.cb - 128, cr = p.cr - 128;
    return {ClampToByte((luma + red_cr * cr) >> shift),
            ClampToByte((luma - green_cb * cb - green_cr * cr) >> shift),
            ClampToByte((luma + blue_cb * cb) >> shift)};
  }

  // All factors are in units of 1 / 2^shift. The green ones are stored as positive numbers and
  // subtracted.
  int gain, red_cr, green_cb, green_cr, blue_cb;
  int shift;
  int rounding = 0;
  int black = 0;
  int least_luma = 0;
};

inline constexpr FixedToRgb kFromFullYcc = {
    .gain = 128, .red_cr = 176, .green_cb = 43, .green_cr = 89, .blue_cb = 222, .shift = 7};
inline constexpr FixedToRgb kFromLimitedYcc = {.gain = 1192,
                                               .red_cr = 1634,
                                               .green_cb = 400,
                                               .green_cr = 833,
                                               .blue_cb = 2066,
                                               .shift = 10,
                                               .black = 16,
                                               .least_luma = 16};
inline constexpr FixedToRgb kFromLimitedYccRounded = {.gain = 298,
                                                      .red_cr = 409,
                                                      .green_cb = 100,
                                                      .green_cr = 208,
                                                      .blue_cb = 516,
                                                      .shift = 8,
                                                      .rounding = 128,
                                                      .black = 16};

// In the two that follow, the order of the sums decides the last bit.
constexpr Ycc ToFullYccInDouble(RgbBytes p) {
  return {SaturateCast<uint8_t>(0.299 * p.r + 0.587 * p.g + 0.114 * p.b),
          SaturateCast<uint8_t>(-0.1687 * p.r + 0.5 * p.b + 128 - 0.3313 * p.g),
          SaturateCast<uint8_t>(0.5 * p.r - 0.4187 * p.g - 0.0813 * p.b + 128)};
}

constexpr RgbBytes FromFullYccInDouble(Ycc p) {
  const double cb = p.cb - 128, cr = p.cr - 128;
  return {SaturateCast<uint8_t>(p.y + 1.402 * cr),
          SaturateCast<uint8_t>(p.y - 0.34414 * cb - 0.71414 * cr),
          SaturateCast<uint8_t>(p.y + 1.772 * cb)};
}

constexpr RgbBytes FromFullYccByShifts(Ycc p) {
  const int cb = p.cb - 128, cr = p.cr - 128;
  // Each shift floors by itself, so the sum can't be folded into one product: cb = -1 with cr = 0
  // gives -3. Without that rounding the factors are 0.34375 for cb and 0.71875 for cr.
  const int green =
      (cb >> 2) + (cb >> 4) + (cb >> 5) + (cr >> 1) + (cr >> 3) + (cr >> 4) + (cr >> 5);
  return {ClampToByte(p.y + cr + (cr >> 2) + (cr >> 3) + (cr >> 5)), ClampToByte(p.y - green),
          ClampToByte(p.y + cb + (cb >> 1) + (cb >> 2) + (cb >> 6))};
}

}  // namespace vxcam::superphoto
