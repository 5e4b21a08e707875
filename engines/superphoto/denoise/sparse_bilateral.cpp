// The threaded, vectorised form of the sparse bilateral filter.
#include "engines/superphoto/denoise/sparse_bilateral.h"

#include "engines/common/numeric.h"
#include "engines/superphoto/denoise/row_splitters.h"
#include "engines/superphoto/denoise/sparse_taps.h"
#include "engines/superphoto/filters/mask_strip.h"

namespace vxcam::superphoto {
namespace {

constexpr int kColumnGroup = 16;
constexpr int kBlendGroup = 8;
constexpr int kBlendBits = 7;
constexpr int kBlendPerMaskLevel = 13;

// The usual taps and one more. The pixel itself is the sixteenth.
constexpr auto kTaps = [] {
  std::array<Offset, 15> taps{Offset{-2, 1}};
  std::ranges::copy(SparseTaps(kSparseRows, 1, 1), taps.begin() + 1);
  return taps;
}();

// ARM's reciprocal estimate, to nine bits, of each sum of weights. It is a little low for a flat
// area, which therefore loses one level.
constexpr auto kReciprocalEstimates = [] {
  std::array<float, (kTaps.size() + 1) * kTentHeight + 1> estimates{};
  for (int sum = kTentHeight; sum < int(estimates.size()); ++sum) {
    const int exponent = FbLog2(sum);
    const int mantissa = (sum << 8) >> exponent;
    estimates[sum] = float(((1 << 19) / (2 * mantissa + 1) + 1) / 2) / float(512 << exponent);
  }
  return estimates;
}();

void FilterRow(const uint8_t* centres, ptrdiff_t stride, int count, uint8_t* __restrict out) {
  int16_t weights[kMaxStripWidth], pulls[kMaxStripWidth];
  for (int x = 0; x < count; ++x) {
    int16_t weight = kTentHeight, pull = 0;
#pragma GCC unroll 16
    for (const Offset tap : kTaps) {
      const auto difference = int16_t(centres[x + tap.y * stride + tap.x] - centres[x]);
      weight += TentWeight(difference);
      pull += TentWeight(difference) * difference;
    }
    weights[x] = weight;
    pulls[x] = pull;
  }
  for (int x = 0; x < count; ++x) {
    const int sum = centres[x] * weights[x] + pulls[x];
    out[x] = uint8_t(std::min(SaturateCast(float(sum) * kReciprocalEstimates[weights[x]]), 255));
  }
}

// Stores all but the outer four of the rows.
void vdBilFilterVertNEON(ConstPlane image, Plane work, Strip columns, Range rows) {
  for (int y = rows.first + kSparseRows; y <= rows.last - kSparseRows; ++y) {
    ForEachStrip(columns, [&](Strip strip) {
      FilterRow(&image.At(strip.x, y), image.stride, strip.width, &work.At(strip.x, y));
    });
  }
}

void BlendRow(const uint8_t* original, const uint8_t* mask, int share, int count,
              uint8_t* __restrict filtered) {
  constexpr int16_t kAll = 1 << kBlendBits;
  for (int x = 0; x < count; ++x) {
    const int16_t b = std::min(int16_t(kBlendPerMaskLevel * mask[x] + share), kAll);
    filtered[x] = uint8_t(uint16_t(b * filtered[x] + (kAll - b) * original[x]) >> kBlendBits);
  }
}

void vdBilateralWeightingNEON(ConstPlane image, Plane work, ConstPlane mask, int strength,
                              Range rows) {
  const int ratio = HasSamples(mask) ? image.width / mask.width : 1;
  if (ratio != 1 && ratio != 2 && ratio != 4) return;
  const int share = SaturateCast(12.8f * float(std::clamp(strength, 0, kFullStrength)));
  ForEachStrip({0, image.width / kBlendGroup * kBlendGroup}, [&](Strip strip) {
    const auto mask_index = [ratio](int index) { return index / ratio; };
    MaskStrip bytes(mask, strip, mask_index, MaskStrip::kPlainBytes);
    for (int y = rows.first; y <= rows.last; ++y) {
      BlendRow(&image.At(strip.x, y), bytes.Weights(mask_index(y)), share, strip.width,
               &work.At(strip.x, y));
    }
  });
}

}  // namespace

void vdBilateralFilterNEON(ConstPlane image, Plane work, ConstPlane mask, int strength,
                           int threads) {
  if (!HasSamples(image)) return;
  const int last_row = image.height - 1;
  const int inner_end = (image.width / kColumnGroup - 1) * kColumnGroup;
  const FbRect inner{kSparseColumns, kSparseRows, inner_end - kSparseColumns,
                     image.height - 2 * kSparseRows};
  RunOrSpawn(threads, [&](Part part) {
    vdBilFilterVertNEON(image, work, {inner.x, inner.width}, vdSplitBilateralData(part, last_row));
  });
  ForEachFrameStrip(image.bounds(), inner, [&](FbRect area) {
    vdBilFilterBordersCPUWithBoundarycheck(image, work, area);
  });
  RunOrSpawn(threads, [&](Part part) {
    vdBilateralWeightingNEON(image, work, mask, strength, vdSplitWeightData(part, last_row));
  });
}

}  // namespace vxcam::superphoto
