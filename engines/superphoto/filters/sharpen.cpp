/*
 * Sharpens a plane in place in two steps: a horizontal blur from `image` into `scratch`, then a
 * vertical pass that completes the blur and pushes `image` away from it. The kernel code selects
 * the pair of passes. The first has to finish before the second begins, because the second
 * overwrites the samples that the first one reads.
 */
#include "engines/superphoto/filters/sharpen.h"

#include "engines/common/numeric.h"
#include "engines/superphoto/filters/detail_boost.h"
#include "engines/superphoto/filters/gauss.h"
#include "engines/superphoto/filters/separable.h"

namespace vxcam::superphoto {

void vdSharpenWithMask(Plane image, Plane scratch, int code, float amount, float threshold,
                       ConstPlane mask, MaskMode mode, int threads) {
  switch (code) {
    case 3:
      GaussFilterHorizontal3(image, scratch, threads);
      return GaussNegaVertical3WithMask(scratch, image, amount, threshold, mask, threads);
    case 6:
      GaussFilterHorizontal6(image, scratch, threads);
      return GaussNegaVertical6WithMask(scratch, image, amount, threshold, mask, mode, threads);
    case 7:
      GaussFilterHorizontal7(image, scratch, threads);
      return GaussNegaVertical7WithMask(scratch, image, amount, threshold, mask, mode, threads);
    default:
      GaussFilterHorizontal4(image, scratch, threads);
      // The fixed mode keeps the caller's `mode` from reaching this kernel, where kTenthAbove10
      // would replace the default knee with a ceiling of 3.
      return GaussNegaVertical4WithMask(scratch, image, amount, threshold, mask,
                                        MaskMode::kHalveAbove15, threads);
  }
}

bool vdSharpenWithThreshold(Plane image, Plane scratch, int code, float amount, float threshold,
                            int threads) {
  switch (code) {
    case 3:
      GaussFilterHorizontal3(image, scratch, threads);
      GaussNegaVertical3WithThreshold(scratch, image, amount, threshold, threads);
      return true;
    case 5:
      GaussFilterHorizontal5(image, scratch, threads);
      GaussNegaVertical5WithThreshold(scratch, image, amount, threshold, threads);
      return true;
    case 7:
      // BoostDetailGauss gets both planes and its result goes straight to the caller; the other
      // branches return true once their second pass is done.
      return BoostDetailGauss(image, scratch, amount, threads);
    default:
      GaussFilterHorizontal4(image, scratch, threads);
      GaussNegaVertical4WithLut(scratch, image, amount, threshold, threads);
      return true;
  }
}

void vdSharpen(Plane image, Plane scratch, int code, float amount, int threads) {
  switch (code) {
    case 3:
      GaussFilterHorizontal3(image, scratch, threads);
      return GaussNegaVertical3b(scratch, image, amount, threads);
    case 5:
      GaussFilterHorizontal5(image, scratch, threads);
      return GaussNegaVertical5(scratch, image, amount, threads);
    case 7:
      GaussFilterHorizontal7b(image, scratch, threads);
      return GaussNegaVertical7b(scratch, image, amount, threads);
    default:
      GaussFilterHorizontal4(image, scratch, threads);
      return GaussNegaVertical4(scratch, image, amount, threads);
  }
}

void vdSharpenRGB16(PlaneView<uint16_t> image, PlaneView<uint16_t> scratch, float amount,
                    float threshold, int threads) {
  GaussFilterHorizontalRGB4(image, scratch, threads);
  // Vertical taps stay in one column of samples, so interleaved channels never mix in this pass.
  GaussNegaVerticalRGB4(scratch, image, amount, threshold, threads);
}

void vdGaussNega7Double(Plane image, Plane scratch) {
  // The weights have six decimals, so sums in millionths are exact and a flat area stays flat.
  constexpr int kOne = 1'000'000;
  // The row adds up to exactly 1,000,000. The largest sum, 255,000,000, and twice a sample in
  // millionths, 510,000,000, both fit a 32-bit int.
  static constexpr std::array kWeights{70'159, 131'075, 190'713, 216'106, 190'713, 131'075, 70'159};
  const ConstPlane input = image;
  for (int y = 0; y < image.height; ++y) {
    ForEachHorizontalWindow<kWeights.size()>(
        input.Row(y), image.width, {0, image.width}, [&](auto window, int offset, int count) {
          uint8_t* const out = scratch.Row(y) + offset;
          for (int i = 0; i < count; ++i) out[i] = uint8_t(WeightedSum<kWeights>(window, i) / kOne);
        });
  }
  // This needs the whole of `scratch`, since the taps reach three rows down. Only `scratch`
  // supplies the blur, so overwriting `image` row by row changes no later result.
  for (int y = 0; y < image.height; ++y) {
    const auto window = VerticalWindow<kWeights.size()>(ConstPlane(scratch), 0, y);
    uint8_t* const row = image.Row(y);
    for (int x = 0; x < image.width; ++x) {
      // Twice the sample less its blur: a sample of 100 over a blur sum of 90,000,000 gives
      // 110,000,000 / 1,000,000 = 110. Negative results are clamped to 0.
      row[x] = ClampToByte((2 * kOne * row[x] - int(WeightedSum<kWeights>(window, x))) / kOne);
    }
  }
}

}  // namespace vxcam::superphoto
