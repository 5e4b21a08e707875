// Measures a window's contrast in fixed point.
#include "engines/face/detector/cascade/window.h"

#include <bit>

namespace vxcam::face {
namespace {

constexpr int kMinNormaliser = 14;
constexpr int kVarianceShift = 18;  // with the quartered area, 2^-20 in all

uint32_t BoxSum(ConstIntegralPlane integral, int x, int y, int side) {
  const uint32_t* top = &integral.At(x - 1, y - 1);
  const uint32_t* bottom = top + side * integral.stride;
  return bottom[side] - bottom[0] - top[side] + top[0];
}

// Only windows of about a thousand pixels a side exceed 32 bits.
uint32_t Root(uint64_t value) {
  return value >> 32 ? FbISqrt(uint32_t(value >> 16)) << 8 : FbISqrt(uint32_t(value));
}

}  // namespace

FdLevel::FdLevel(const FdIntegrals& integrals, int window_size, int scale)
    : integrals_(integrals),
      window_size_(window_size),
      scale_(scale),
      side_(window_size * scale >> 10) {
  const int64_t scale_squared = Square<int64_t>(scale);
  multiplier_ = scale == 0 ? 1 : int(std::max<int64_t>((1 << 30) / scale_squared, 1));

  const uint32_t area = Square<uint32_t>(side_);
  const int total_shift = kVarianceShift - integrals.square_pre_shift;
  square_shift_ = std::clamp(2 * (int(std::bit_width(area)) - 9), 0, total_shift);
  product_shift_ = total_shift - square_shift_;
  flat_limit_ = int64_t(Square<uint64_t>(area) >> integrals.flat_shift);
}

int FdLevel::Normaliser(int x, int y) const {
  const uint32_t area = Square<uint32_t>(side_);
  const uint32_t sum = BoxSum(integrals_.sums, x, y, side_);
  const uint32_t squares = BoxSum(integrals_.squares, x, y, side_);
  // area^2 * variance / 2^20. The models are trained on exactly this rounding.
  const int64_t spread = (int64_t{area >> 2} * (squares >> square_shift_) >> product_shift_) -
                         Square<int64_t>(sum >> 10);
  if (spread <= flat_limit_) return kNoContrast;
  const int normaliser = int(area / Root(spread));
  return normaliser < kMinNormaliser ? kNoContrast : normaliser;
}

}  // namespace vxcam::face
