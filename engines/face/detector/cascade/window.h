// The square of the picture that a cascade looks at, and the measure of its contrast.
#pragma once

#include <cstdint>

#include "engines/common/numeric.h"
#include "engines/face/detector/cascade/integral.h"

namespace vxcam::face {

// Sides of the model windows, in model units.
inline constexpr int kLargeWindow = 22;
inline constexpr int kSmallWindow = 14;

// The scale (Q10 pixels per unit) at which a model window is about `side` pixels wide.
constexpr int FdScaleForSide(int side, int window_size) {
  const int units_q20 = (kOneQ10 * kOneQ10 + window_size / 2) / window_size;
  return RoundShift(units_q20 * side, 10);
}

// A picture or patch, ready to be classified. Both planes have the same stride.
struct FdIntegrals {
  ConstIntegralPlane sums;
  ConstIntegralPlane squares;
  FbRect region{};           // the scan region: no window leaves it
  int square_pre_shift = 0;  // the shift that `squares` was built with, 0..11
  int flat_shift = 14;       // a variance of up to 2^(20 - flat_shift) is flat
};

// What the features read of one window.
struct FdWindow {
  const uint32_t* origin;  // the sums entry above and left of the top left pixel
  int stride;
  int scale;        // Q10 pixels per model unit
  int window_size;  // model units
  int normaliser;   // about 1024 / standard deviation
  int multiplier;   // Q10 model units per pixel, squared
};

inline constexpr int kNoContrast = -1;

// All windows of one size on one picture. A window is named by its top left pixel.
class FdLevel {
 public:
  FdLevel(const FdIntegrals& integrals, int window_size, int scale);

  int window_size() const { return window_size_; }
  int scale() const { return scale_; }
  int side() const { return side_; }  // pixels
  int stride() const { return integrals_.sums.stride; }

  // The window, and the row and column before it, lie in the scan region.
  bool Contains(int x, int y) const {
    const FbRect& region = integrals_.region;
    return x > region.x && x <= Right(region) - side_ && y > region.y &&
           y <= Bottom(region) - side_;
  }

  // For a contained window: about 1024 / standard deviation, or kNoContrast when the window is flat
  // or so harsh (a deviation above about 73) that it cannot be a face.
  int Normaliser(int x, int y) const;

  FdWindow Window(int x, int y, int normaliser) const {
    return {&integrals_.sums.At(x - 1, y - 1),
            integrals_.sums.stride,
            scale_,
            window_size_,
            normaliser,
            multiplier_};
  }

 private:
  FdIntegrals integrals_;
  int window_size_;
  int scale_;
  int side_;
  int multiplier_;
  // The variance's scaling, split around its one product.
  int square_shift_;
  int product_shift_;
  int64_t flat_limit_;
};

}  // namespace vxcam::face
