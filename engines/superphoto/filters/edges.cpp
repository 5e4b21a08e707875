/*
 * Sharpens, applies thresholded unsharp masking and marks strong edges, mostly through small
 * integer formulas handed to the 3 x 3 neighbourhood runners. The two 3 x 3 unsharp entries share
 * one row function, so a band is computed with the same arithmetic as a whole image. The box
 * variant uses its destination in turn as work plane, change mask and result, so its steps cannot
 * be reordered.
 */
#include "engines/superphoto/filters/edges.h"

#include "engines/common/numeric.h"
#include "engines/superphoto/filters/box.h"
#include "engines/superphoto/filters/neighbourhood.h"

namespace vxcam::superphoto {
namespace {

using Pixels = Neighbourhood<uint8_t>;

constexpr int kMaxUnsharpAmount = 8192;  // the least detail saturates here
constexpr int kFlatDiagonalGradient = 20;
constexpr int kStrongGradient = 512;  // a step of 32 levels
constexpr uint8_t kEdgeMark = 2;

bool HasDiagonalGradient(const Pixels& pixels) {
  const int rightward = pixels.Column(2, 2) - pixels.Column(0, 2);
  const int upward = pixels.Row(0, 2) - pixels.Row(2, 2);
  // Brightening towards the top right makes both terms positive and they add up; along the other
  // diagonal their signs differ and they cancel.
  return std::abs(rightward + upward) > kFlatDiagonalGradient;
}

void UnsharpRow(ConstPlane source, int y, int amount, uint8_t* out) {
  const int gain = std::clamp(amount, -kMaxUnsharpAmount, kMaxUnsharpAmount);
  FilterRow3x3(source, y, {0, source.width}, out, [gain](const Pixels& pixels) {
    // The bracket is 16 times the distance from the blur, so the shift by 5 leaves half the gain:
    // centre 100, blur 90 and gain 2 give 320 >> 5 = 10, hence 110.
    return ClampToByte(pixels.centre() + ((gain * (16 * pixels.centre() - pixels.Sum(2))) >> 5));
  });
}

}  // namespace

void vdSharpenLaplacian3x3(ConstPlane source, Plane destination, int threshold, int threads) {
  FilterInterior3x3(source, destination, threads, [threshold](const Pixels& pixels) {
    const int16_t laplacian = int16_t(9 * pixels.centre() - pixels.Sum(1));
    // Centre 100 among neighbours of 91 has a laplacian of 72 and gives 972 ninths, hence 108. The
    // extremes, -2040 and 4335, fit 16 bits.
    const int16_t ninths = int16_t(9 * pixels.centre() + laplacian);
    const uint16_t sharpened = uint16_t(std::clamp<int16_t>(ninths, 0, 9 * 255)) / 9;
    return uint8_t(std::abs(laplacian) > threshold ? sharpened : pixels.centre());
  });
}

void vdUnsharp3x3(ConstPlane source, Plane destination, int amount, int threads) {
  ForEachRow3x3(source.height, threads,
                [&](int y) { UnsharpRow(source, y, amount, destination.Row(y)); });
}

void vdUnsharp3x3Band(ConstPlane source, Plane destination, bool band_above, bool band_below,
                      int amount) {
  const Range rows = Seams{band_above, band_below}.Stored({0, source.height - 1});
  for (int y = rows.first; y <= rows.last; ++y) UnsharpRow(source, y, amount, destination.Row(y));
}

void vdUnsharpBoxThreshold(int size, float amount, int threshold, bool edges_only,
                           ConstPlane source, Plane destination, Plane blur, int threads) {
  // The negated test also turns away a NaN amount.
  if (size < 1 || !(amount > 0)) return;
  vdBoxFilterVertical(source, destination, size, threads);
  vdBoxFilterHorizontal(destination, blur, size, threads);

  // The destination first says which pixels may change.
  FillPlane(destination, true);
  if (edges_only) {
    // Only inner pixels are tested again, so the outermost keep their mark and depend on the
    // threshold alone.
    FilterInterior3x3(source, destination, threads,
                      [](const Pixels& pixels) { return HasDiagonalGradient(pixels); });
  }
  for (int y = 0; y < source.height; ++y) {
    uint8_t* __restrict const out = destination.Row(y);
    for (int x = 0; x < source.width; ++x) {
      const uint8_t pixel = source.At(x, y);
      const int detail = pixel - blur.At(x, y);
      // The mark must be read before the result replaces it in the same byte.
      const bool changes = out[x] && std::abs(detail) > threshold;
      out[x] = changes ? SaturateCast<uint8_t>(float(detail) * amount + float(pixel)) : pixel;
    }
  }
}

void vdGradientEdgeMap(ConstPlane source, Plane map) {
  const auto mark = [](const Pixels& pixels) {
    const int rightward = pixels.Column(2, 6, 5) - pixels.Column(0, 6, 5);
    const int downward = pixels.Row(2, 6, 5) - pixels.Row(0, 6, 5);
    // The weights 5, 6 and 5 add up to 16, so a straight step of 32 levels gives exactly 512 and
    // is not marked, while 33 gives 528 and is.
    return Square(rightward) + Square(downward) > Square(kStrongGradient) ? kEdgeMark : 0;
  };
  for (int y = 1; y < source.height - 1; ++y) {
    FilterRow3x3(source, y, {1, source.width - 2}, map.Row(y - 1), mark);
  }
}

}  // namespace vxcam::superphoto
