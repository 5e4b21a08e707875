/*
 * Adds light to luma in a template's shape in two ways, and clips templates for the second.
 * FbTemplateLighten goes pixel by pixel, with a gain that LitLevel derives from the sample and the
 * shading. FbTemplateLiftBlend blurs the picture coarsely and finely, passes the coarse layer
 * through a LiftCurve built on the region's mean, and puts the fine detail back on top. It does no
 * clipping of its own, so a template that may leave the picture must go through
 * FbClipPlacedTemplate first.
 */
#include "engines/beauty/retouch/makeup/template_light.h"

#include <optional>

#include "engines/beauty/geometry/points.h"
#include "engines/beauty/image/level_tables.h"
#include "engines/beauty/retouch/makeup/blurred_luma.h"

namespace vxcam::beauty {
namespace {

constexpr int kLiftCeilingQ16 = 77143;  // 1.177 times the mean: brighter skin stays as it is
constexpr int kCoarseBlursPerWidth = 9;
constexpr int kFineBlursPerWidth = 80;
constexpr int kLeastBlurSide = 3;

// Luma 100 under shading 200 is 45 over 255, and (255 - 45) * 200 * 200 >> 16 adds 128, giving
// 173. Weak shading can give less than the luma, 77 for luma 200 under shading 100, so the caller
// drops negative gains.
int LitLevel(int luma, int shading) {
  const int excess = std::max(luma + shading - 255, 0);
  return excess + (((std::min(luma + shading, 255) - excess) * shading * shading) >> 16);
}

std::optional<int> MeanUnder(ConstPlane region, ConstPlane plane) {
  int64_t sum = 0;
  int64_t count = 0;
  for (int y = 0; y < plane.height; ++y) {
    for (int x = 0; x < plane.width; ++x) {
      if (region.At(x, y) == 0) continue;
      sum += plane.At(x, y);
      ++count;
    }
  }
  // A region with no pixel set has no mean, and would divide by 0.
  return count ? std::optional(int(sum / count)) : std::nullopt;
}

// Lifts most at half the ceiling, to three quarters of it.
ByteTable LiftCurve(int mean) {
  // A mean of 120 gives a ceiling of 141 and a knee at 70, raised to 105. Level 35 then becomes
  // 52.
  const int ceiling = std::min((mean * kLiftCeilingQ16) >> 16, 255);
  // A lower ceiling would put the knee at 0, and the curve divides by knee.x.
  if (ceiling < 2) return kIdentityTable;
  const FbPoint knee = {ceiling / 2, 3 * ceiling / 4};
  return MakeTable([&](int level) {
    if (level >= ceiling) return level;
    if (level < knee.x) return level * knee.y / knee.x;
    return knee.y + (level - knee.x) * (ceiling - knee.y) / (ceiling - knee.x);
  });
}

// `weight` is 0 ... 255. Dividing by 255 through 257 / 65536 falls just short, hence the maximum.
uint8_t RaiseToward(int sample, int target, int weight) {
  // Sample 100, target 140 and weight 128 give 120. The maximum also keeps a target darker than
  // the sample from lowering it.
  return uint8_t(std::max(((sample * 255 + (target - sample) * weight) * 257) >> 16, sample));
}

}  // namespace

void FbTemplateLighten(Channel luma, ConstPlane shading, ConstPlane opacity, FbRect rect,
                       int strength) {
  const int left = rect.x + ((rect.width - shading.width + 1) >> 1);
  const int top = rect.y + ((rect.height - shading.height + 1) >> 1);
  const FbRect visible =
      Intersect({left, top, shading.width, shading.height}, {0, 0, luma.width, luma.height});
  for (int y = visible.y; y < Bottom(visible); ++y) {
    for (int x = visible.x; x < Right(visible); ++x) {
      uint8_t& sample = luma.At(x, y);
      const int gain = std::max(LitLevel(sample, shading.At(x - left, y - top)) - sample, 0);
      // Up to a strength of 256 this adds less than the full gain, so the sum stays within a byte.
      sample += (strength * opacity.At(x - left, y - top) * gain) >> 16;
    }
  }
}

PlacedTemplate FbClipPlacedTemplate(PlacedTemplate placed, int width, int height) {
  const auto [rect, region, weights] = placed;
  const FbRect visible = Intersect(rect, {0, 0, width, height});
  if (IsEmpty(visible)) return {};
  if (visible == rect) return placed;
  const FbRect cut = {visible.x - rect.x, visible.y - rect.y, visible.width, visible.height};
  // The weights have their own resolution: with 100 of them across a rectangle of 200, cutting 50
  // pixels off the left drops 25 weights. The intersection below catches what rounding pushes past
  // their edge.
  const FbRect weights_cut =
      FbRectScale(cut, RatioQ10(weights.width, rect.width), RatioQ10(weights.height, rect.height));
  return {visible, region.Crop(cut), weights.Crop(Intersect(weights_cut, weights.bounds()))};
}

FbStatus FbTemplateLiftBlend(FbHeap* heap, const FbImage& image, const PlacedTemplate& placed,
                             int level) {
  const auto [rect, region, weights] = placed;
  if (IsEmpty(rect) || IsEmpty(weights.bounds())) return kFbNothingDone;
  const auto blur = [&](int blurs_per_width, OwnedPlane* layer) {
    // A rectangle 360 wide gets windows of 40 and 4.
    const int side = std::max(placed.rect.width / blurs_per_width, kLeastBlurSide);
    return FbCopyRectBlurred(heap, image, placed.rect, side, layer);
  };
  OwnedPlane coarse, fine;
  if (FbStatus status = blur(kCoarseBlursPerWidth, &coarse)) return status;
  if (FbStatus status = blur(kFineBlursPerWidth, &fine)) return status;
  // The region only picks the pixels for the mean; how far each pixel is lifted is up to the
  // weights.
  const std::optional<int> mean = MeanUnder(region, coarse.view());
  if (!mean) return kFbNothingDone;
  ApplyTable(LiftCurve(*mean), coarse.view());

  const Channel luma = YccView::Of(image).y;
  const int strength_q16 = level * kOneQ16 / 255;
  // The steps round down, so the last pixel still finds a weight: 100 weights over 200 pixels step
  // by 32768, and pixel 199 reads weight 99.
  const int step_x_q16 = weights.width * kOneQ16 / rect.width;
  const int step_y_q16 = weights.height * kOneQ16 / rect.height;
  for (int y = 0; y < rect.height; ++y) {
    const uint8_t* weight_row = weights.Row((y * step_y_q16) >> 16);
    const uint8_t* lifted = coarse.view().Row(y);
    const uint8_t* smooth = fine.view().Row(y);
    for (int x = 0; x < rect.width; ++x) {
      uint8_t& sample = luma.At(rect.x + x, rect.y + y);
      // The sample's distance from the fine blur is its detail, carried over to the lifted level:
      // sample 60, smooth 64 and lifted 90 aim at 86.
      sample = RaiseToward(sample, ClampToByte(sample - smooth[x] + lifted[x]),
                           (weight_row[(x * step_x_q16) >> 16] * strength_q16) >> 16);
    }
  }
  return kFbOk;
}

}  // namespace vxcam::beauty
