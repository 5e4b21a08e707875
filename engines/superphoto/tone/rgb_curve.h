// A tone curve applied to the red, green and blue of a YCbCr pixel.
#pragma once

#include "engines/common/numeric.h"
#include "engines/superphoto/tone/lut.h"

namespace vxcam::superphoto {

// Chroma differences in Q8, as far as they add to the luma in each colour.
struct ColourTerms {
  ColourTerms(int cb, int cr) : red(359 * cr), green(-183 * cr - 88 * cb), blue(434 * cb) {}
  ColourTerms(float cb, float cr)
      : red(SaturateCast(359 * cr)),
        green(-SaturateCast(183 * cr) - SaturateCast(88 * cb)),
        blue(SaturateCast(434 * cb)) {}

  int red;
  int green;
  int blue;
};

struct Rgb {
  int Luma() const { return RoundShift(77 * r + 150 * g + 29 * b, 8); }

  // With a factor on the saturation.
  uint8_t Cb(int gain_q8 = kOneQ8) const { return Chroma(127 * b - 43 * r - 85 * g, gain_q8); }
  uint8_t Cr(int gain_q8 = kOneQ8) const { return Chroma(128 * r - 107 * g - 21 * b, gain_q8); }

  static uint8_t Chroma(int difference_q8, int gain_q8) {
    return ClampToByte(128 + RoundShift(difference_q8 * gain_q8, 16));
  }

  int r;
  int g;
  int b;
};

class RgbCurve {
 public:
  explicit RgbCurve(const Lut& curve) {
    std::fill(std::ranges::copy(curve, table_ + kMargin).out, std::end(table_), 255);
  }

  uint8_t operator[](int level) const { return table_[kMargin + level]; }

  // The terms come from differences within +-128.
  Rgb Apply(int luma, ColourTerms terms) const {
    const auto colour = [&](int term) { return (*this)[luma + RoundShift(term, 8)]; };
    return {colour(terms.red), colour(terms.green), colour(terms.blue)};
  }

 private:
  // Black and white on either side take the colours that are out of range, without a branch.
  static constexpr int kMargin = 256;
  uint8_t table_[256 + 2 * kMargin] = {};
};

}  // namespace vxcam::superphoto
