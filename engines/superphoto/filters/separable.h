// The separable pass behind every Gaussian of the engine. Borders repeat the edge sample.
#pragma once

#include <array>

#include "engines/common/plane.h"
#include "engines/superphoto/filters/splitters.h"
#include "engines/superphoto/filters/strips.h"

namespace vxcam::superphoto {

// Symmetric weight rows in units of 1/1024, named by their kernel codes.
inline constexpr std::array kGauss3{300, 424, 300};
inline constexpr std::array kGauss3b{281, 463, 281};  // sums to 1025
inline constexpr std::array kGauss4{56, 250, 412, 250, 56};
inline constexpr std::array kGauss5{101, 246, 330, 246, 101};
inline constexpr std::array kGauss6{153, 153, 412, 153, 153};
inline constexpr std::array kGauss7{128, 128, 160, 192, 160, 128, 128};
inline constexpr std::array kGauss7b{72, 134, 195, 222, 195, 134, 72};
inline constexpr std::array kGauss17{39, 46, 52, 58, 64, 69, 72, 74, 75,  // sums to 1023
                                     74, 72, 69, 64, 58, 52, 46, 39};

// What is added to a weighted sum before it is scaled down.
enum class Rounding { kDown = 0, kNearest = 512 };

// The taps of a run of outputs: output i weighs window[0][i], window[1][i], ... Both directions
// come down to this.
template <typename T, size_t kTaps>
using Window = std::array<const T*, kTaps>;

// The window of the outputs from (x, y) rightward.
template <size_t kTaps, typename T>
Window<T, kTaps> VerticalWindow(PlaneView<const T> plane, int x, int y) {
  Window<T, kTaps> window;
  for (int k = 0; k < int(kTaps); ++k) window[k] = plane.ClampedRow(y + k - int(kTaps / 2)) + x;
  return window;
}

// Covers a strip of a row of `width` pixels with calls of body(window, offset, count): one for each
// pixel near an end of the row and one for all the others. Offset and count are in samples, from
// the start of the strip.
template <size_t kTaps, int kChannels = 1, typename T, typename Body>
void ForEachHorizontalWindow(const T* row, int width, Strip strip, const Body& body) {
  constexpr int kRadius = kTaps / 2;
  for (int x = strip.x; x < strip.end();) {
    const bool inner = x >= kRadius && x < width - kRadius;
    const int count = inner ? std::min(width - kRadius, strip.end()) - x : 1;
    Window<T, kTaps> window;
    for (int k = 0; k < int(kTaps); ++k) {
      window[k] = row + std::clamp(x + k - kRadius, 0, width - 1) * kChannels;
    }
    body(window, (x - strip.x) * kChannels, count * kChannels);
    x += count;
  }
}

// The sum wraps in the unsigned type `Sum`.
template <auto kWeights, typename Sum = uint32_t, typename T>
inline Sum WeightedSum(const Window<T, kWeights.size()>& window, int i) {
  constexpr size_t kRadius = kWeights.size() / 2;
  Sum sum = Sum(Sum(kWeights[kRadius]) * Sum(window[kRadius][i]));
  for (size_t k = 0; k < kRadius; ++k) {
    sum += Sum(Sum(kWeights[k]) * Sum(Sum(window[k][i]) + Sum(window[2 * kRadius - k][i])));
  }
  return sum;
}

template <size_t kTaps, typename Function>
constexpr std::array<int, kTaps> MapWeights(std::array<int, kTaps> weights, Function function) {
  for (int& weight : weights) weight = function(weight);
  return weights;
}

// (weighted sum + rounding) >> kShift. A sum of bytes needs 18 bits; taking the two low bits of
// each weight apart gives the same result in 16-bit lanes, of which a vector holds twice as many.
template <auto kWeights, int kShift, Rounding kRounding, typename T>
inline auto ScaledSum(const Window<T, kWeights.size()>& window, int i) {
  if constexpr (sizeof(T) == 1) {
    constexpr auto kHigh = MapWeights(kWeights, [](int weight) { return weight / 4; });
    constexpr auto kLow = MapWeights(kWeights, [](int weight) { return weight % 4; });
    const uint16_t quarter = WeightedSum<kHigh, uint16_t>(window, i) +
                             (WeightedSum<kLow, uint16_t>(window, i) >> 2) + int(kRounding) / 4;
    return uint16_t(quarter >> (kShift - 2));
  } else {
    return int32_t(WeightedSum<kWeights>(window, i) + uint32_t(kRounding)) >> kShift;
  }
}

template <auto kWeights, Rounding kRounding = Rounding::kNearest, typename T>
inline T Blur(const Window<T, kWeights.size()>& window, int i) {
  return T(ScaledSum<kWeights, 10, kRounding>(window, i));
}

// A sample minus its blur, in quarter levels.
template <auto kWeights, typename T>
inline int QuarterDetail(T sample, const Window<T, kWeights.size()>& window, int i) {
  return 4 * sample - ScaledSum<kWeights, 8, Rounding::kDown>(window, i);
}

template <auto kWeights, Rounding kRounding = Rounding::kNearest, typename T>
void BlurRun(Window<T, kWeights.size()> window, T* __restrict out, int count) {
  for (int i = 0; i < count; ++i) out[i] = Blur<kWeights, kRounding>(window, i);
}

// Blurs a strip of a row of `width` pixels; out[0] is the strip's first sample.
template <auto kWeights, Rounding kRounding = Rounding::kNearest, int kChannels = 1, typename T>
void BlurAlongRow(const T* row, int width, Strip strip, T* out) {
  ForEachHorizontalWindow<kWeights.size(), kChannels>(
      row, width, strip, [&](const auto& window, int offset, int count) {
        BlurRun<kWeights, kRounding>(window, out + offset, count);
      });
}

// Both passes are shared out by rows, on `threads` as in RunOrSpawn. Plane widths count samples.
template <auto kWeights, typename T, Rounding kRounding = Rounding::kNearest, int kChannels = 1>
void HorizontalPass(PlaneView<const T> source, PlaneView<T> destination, int threads) {
  const int width = source.width / kChannels;
  RunOrSpawn(threads, [&](Part part) {
    const Range rows = vdSplitRange(part, source.height - 1);
    for (int y = rows.first; y <= rows.last; ++y) {
      BlurAlongRow<kWeights, kRounding, kChannels>(source.Row(y), width, {0, width},
                                                   destination.Row(y));
    }
  });
}

template <auto kWeights, typename T, Rounding kRounding = Rounding::kNearest>
void VerticalPass(PlaneView<const T> source, PlaneView<T> destination, int threads) {
  RunOrSpawn(threads, [&](Part part) {
    const Range rows = vdSplitRange(part, source.height - 1);
    for (int y = rows.first; y <= rows.last; ++y) {
      BlurRun<kWeights, kRounding>(VerticalWindow<kWeights.size()>(source, 0, y),
                                   destination.Row(y), source.width);
    }
  });
}

}  // namespace vxcam::superphoto
