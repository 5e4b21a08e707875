// The arithmetic of the Harris detectors, on runs of `count` pixels. Outputs overlap no input.
#pragma once

#include "engines/common/numeric.h"
#include "engines/superphoto/filters/separable.h"

namespace vxcam::superphoto::harris {

inline constexpr std::array kWeights{28, 68, 127, 184, 209, 184, 127, 68, 28};
inline constexpr int kTaps = kWeights.size();
inline constexpr int kReach = kTaps / 2;

// The products of the gradients, or their smoothings.
template <typename Component>
struct Tensor {
  Component xx;
  Component yy;
  Component xy;
};

// Prewitt's, from the pixels all around the run.
inline void GradientRun(const uint8_t* pixels, ptrdiff_t stride, int16_t* __restrict gx,
                        int16_t* __restrict gy, int count) {
  for (int i = 0; i < count; ++i) {
    const auto at = [&](int x, int y) { return pixels[i + y * stride + x]; };
    const int16_t falling = at(1, 1) - at(-1, -1);
    const int16_t rising = at(1, -1) - at(-1, 1);
    gx[i] = int16_t(falling + rising + at(1, 0) - at(-1, 0));
    gy[i] = int16_t(falling - rising + at(0, 1) - at(0, -1));
  }
}

inline void ProductRun(const int16_t* a, const int16_t* b, int32_t* __restrict out, int count) {
  for (int i = 0; i < count; ++i) out[i] = a[i] * b[i];
}

// Reads kReach samples beyond both ends of the run. The gain is about 2, and about 1024 down.
inline void SmoothAcross(const int32_t* samples, int32_t* __restrict out, int count) {
  Window<int32_t, kTaps> window;
  for (int k = 0; k < kTaps; ++k) window[k] = samples + k - kReach;
  for (int i = 0; i < count; ++i) out[i] = int32_t(WeightedSum<kWeights>(window, i)) >> 9;
}

inline void SmoothDown(Window<int32_t, kTaps> rows, int32_t* __restrict out, int count) {
  for (int i = 0; i < count; ++i) out[i] = int32_t(WeightedSum<kWeights>(rows, i));
}

inline void ResponseRun(Tensor<const int32_t*> smoothed, int32_t* __restrict out, int count) {
  constexpr double kEdgePenalty = 0.04;
  constexpr double kScale = 4.65661e-10;  // just under 2^-31
  for (int i = 0; i < count; ++i) {
    const double xx = smoothed.xx[i], yy = smoothed.yy[i], xy = smoothed.xy[i];
    const double response = ((xx * yy - xy * xy) - kEdgePenalty * Square(xx + yy)) * kScale;
    out[i] = SaturateCast(response);
  }
}

}  // namespace vxcam::superphoto::harris
