#include "engines/beauty/image/mirror_ssim.h"

#include <type_traits>

#include "engines/common/numeric.h"
#include "engines/common/ycc_view.h"

namespace vxcam::beauty {
namespace {

// (0.01 * 255)^2 and (0.03 * 255)^2.
constexpr int64_t kLuminanceConstantQ10 = 6659;
constexpr int64_t kContrastConstantQ10 = 59927;

// The most samples for which the formula stays within 64 bits.
constexpr double kMostSamples = 128 * 128;

// The most samples of a row whose sums stay within 32 bits: 255 * 255 * 65536 < 2^32.
constexpr int kLongestRun = 1 << 16;

struct Sums {
  int64_t a, b, aa, bb, ab;
};

// The sums over `count` samples of `a`, read forward, and of `b`, read backward from `b_last`,
// `step` bytes apart; count <= kLongestRun. A row kernel: in 32 bits the compiler vectorises it.
template <typename Step>
Sums SumRun(const uint8_t* a, const uint8_t* b_last, int count, Step step) {
  uint32_t sum_a = 0, sum_b = 0, sum_aa = 0, sum_bb = 0, sum_ab = 0;
  for (int x = 0; x < count; ++x) {
    const uint32_t p = a[x * step];
    const uint32_t q = b_last[-x * step];
    sum_a += p;
    sum_b += q;
    sum_aa += p * p;
    sum_bb += q * q;
    sum_ab += p * q;
  }
  return {sum_a, sum_b, sum_aa, sum_bb, sum_ab};
}

template <typename Step>
Sums SumWindows(Channel luma, FbRect a, FbRect b, Step step) {
  Sums sums = {};
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; x += kLongestRun) {
      const Sums run = SumRun(&luma.At(a.x + x, a.y + y), &luma.At(Right(b) - 1 - x, b.y + y),
                              std::min(a.width - x, kLongestRun), step);
      sums = {sums.a + run.a, sums.b + run.b, sums.aa + run.aa, sums.bb + run.bb, sums.ab + run.ab};
    }
  }
  return sums;
}

// Luma is contiguous in the planar formats, which are the ones worth a kernel of their own.
Sums SumWindows(Channel luma, FbRect a, FbRect b) {
  return luma.step == 1 ? SumWindows(luma, a, b, std::integral_constant<int, 1>())
                        : SumWindows(luma, a, b, luma.step);
}

int SimilarityQ10(const Sums& sums, int64_t count) {
  // Every term grows with count^2, so those of a larger window are scaled down alike. Up to
  // kMostSamples a double holds them exactly.
  const double scale = Square(std::min(kMostSamples / double(count), 1.0));
  const auto term = [&](int64_t x, int64_t y) {
    return SaturateCast<int64_t>(double(x) * double(y) * scale);
  };
  const int64_t unit = term(count, count);
  const int64_t mean_product = term(sums.a, sums.b);
  const int64_t mean_squares = term(sums.a, sums.a) + term(sums.b, sums.b);
  const int64_t covariance = term(count, sums.ab) - mean_product;
  const int64_t variances = term(count, sums.aa + sums.bb) - mean_squares;

  const int64_t c1 = kLuminanceConstantQ10 * unit;
  const int64_t c2 = kContrastConstantQ10 * unit;
  const int64_t luminance_q10 = (2 * kOneQ10 * mean_product + c1) / (mean_squares + (c1 >> 10));
  const int64_t product_q20 =
      (2 * kOneQ10 * covariance + c2) * luminance_q10 / (variances + (c2 >> 10));
  return int(RoundShiftAway(product_q20, 10));
}

}  // namespace

int FbMirrorSsim(const FbImage& image, FbRect a, FbRect b) {
  if (!FbImageIsValid(&image) || IsEmpty(b)) return 0;
  const Channel luma = YccView::Of(image).y;
  const FbRect mirrored = {WrapSub(WrapAdd(b.x, b.width), a.width), b.y, a.width, a.height};
  if (!FbRectInside(a, luma.width, luma.height) ||
      !FbRectInside(mirrored, luma.width, luma.height)) {
    return 0;
  }
  return SimilarityQ10(SumWindows(luma, a, mirrored), int64_t{a.width} * a.height);
}

}  // namespace vxcam::beauty
