/*
 * Adds back detail that denoising removed, measured on the guide along four rays from the pixel.
 * AddTo takes a weighted centre-minus-surroundings difference, scales it by the gradients that
 * Gain finds across and down, and limits the result by the nearby guide values.
 */
#include "engines/superphoto/denoise/luma_detail.h"

#include "engines/common/numeric.h"

namespace vxcam::superphoto {
namespace {

constexpr int kRayLength = 4;
constexpr int kSteepestGradient = 400;

}  // namespace

// In the cells near an edge a ray repeats the pixel, but the right one comes from its left.
LumaDetail::Rays LumaDetail::RaysFrom(int x, int y) const {
  // Both pixels of a cell take the same side of each edge test, because it uses the cell's even
  // coordinate.
  const int cell_x = x & ~1, cell_y = y & ~1;
  Rays rays;
  for (int i = 0; i < kRayLength; ++i) {
    const int d = i + 1;
    rays.up[i] = guide_.ClampedAt(x, cell_y < kRayLength ? y : y - d);
    rays.down[i] = guide_.ClampedAt(x, cell_y >= guide_.height - kRayLength ? y : y + d);
    rays.left[i] = guide_.ClampedAt(cell_x < kRayLength ? x : x - d, y);
    rays.right[i] =
        guide_.ClampedAt(cell_x >= guide_.width - kRayLength ? x + d - kRayLength : x + d, y);
  }
  return rays;
}

float LumaDetail::Gain(const Ray& before, const Ray& after) const {
  int gradient = 0;
  // Nearer pairs count more, 4 + 3 + 2 + 1 = 10 in all, so a clean step of 40 gives 400. The gain
  // is then 0.4 of the amount, while gradients up to 100 get the least, 0.1.
  for (int i = 0; i < kRayLength; ++i) gradient += (kRayLength - i) * (before[i] - after[i]);
  const float least = 0.1f * amount_;
  const float gain = float(std::min(std::abs(gradient), kSteepestGradient)) * (least * 0.01f);
  return std::max(std::min(gain, least + amount_), least);
}

uint8_t LumaDetail::AddTo(float denoised, int x, int y, int mask_byte) const {
  const Rays rays = RaysFrom(x, y);
  // Each ray takes away 9 parts, 36 in all, so a flat area has no detail.
  int detail = 36 * guide_.ClampedAt(x, y);
  int low = 255, high = 0;
  for (const Ray& ray : {rays.up, rays.down, rays.left, rays.right}) {
    detail -= 4 * ray[0] + 2 * ray[1] + 2 * ray[2] + ray[3];
    const int near = (3 * ray[0] + ray[1]) >> 2;
    low = std::min(low, near);
    high = std::max(high, near);
  }

  // The upper pixels of a cell share one vertical gain.
  const Rays vertical = x % 2 == 1 && y % 2 == 0 ? RaysFrom(x - 1, y) : rays;
  const float share = 0.2f + 0.1f * float(8 - mask_byte);
  const float gain = share * Gain(vertical.up, vertical.down) + share * Gain(rays.left, rays.right);

  float value = (denoised + 0.5f) + float(detail) * (1.0f / 72) * gain;
  value = std::max(value, float(low) * (0.9f - 0.01f * amount_));
  value = std::min(value, float(high) * (1.01f + 0.01f * amount_));
  return SaturateCast<uint8_t>(value);
}

}  // namespace vxcam::superphoto
