// Window sizes by strength.
#include "engines/superphoto/core/window_denoise.h"

#include "engines/common/numeric.h"
#include "engines/superphoto/denoise/cross_tap.h"
#include "engines/superphoto/filters/box.h"
#include "engines/superphoto/filters/edges.h"

namespace vxcam::superphoto {
namespace {

constexpr float kStrongestUnblurred = 5;
constexpr int kLumaWindow = 9;
constexpr int kStrongLumaWindow = 13;
constexpr int kChromaWindow = 17;
constexpr int kWidestLumaBox = 11;
constexpr int kEdgeThreshold = 25;

// `source` may be `destination`, since the second pass reads only `work`. `work` must be a plane
// apart from both.
void BoxBlur(ConstPlane source, Plane destination, Plane work, int size, int threads) {
  vdBoxFilterHorizontal(source, work, size, threads);
  vdBoxFilterVertical(work, destination, size, threads);
}

}  // namespace

// A strong setting blurs first and then filters with the wider window. `destination` serves as the
// blur's work plane, which is fine because the filter overwrites it next. The box grows by two for
// each level: 3 at level 6, 7 at level 8 and 11 at level 10. A strength of 5.5 is already strong
// and gets the least box, 3.
void vdDenoiseLumaBoxBilateral(const Engine& engine, Plane luma, Plane destination) {
  const int level = SaturateCast(engine.tuning.lumaDenoise), threads = engine.threads();
  const bool strong = engine.tuning.lumaDenoise > kStrongestUnblurred;
  if (strong)
    BoxBlur(luma, luma, destination, std::clamp(2 * level - 9, 3, kWidestLumaBox), threads);
  vdCrossTapRangeFilter(luma, destination, {}, strong ? kStrongLumaWindow : kLumaWindow, level,
                        threads);
  if (engine.tuning.sharpenAmount != 1) return;
  // The sharpening reads neighbouring pixels, so it needs an unchanged copy of the result to read
  // from.
  const Plane denoised = engine.Scratch(SizeOf(luma));
  CopyPlane(destination, denoised);
  vdSharpenLaplacian3x3(denoised, destination, kEdgeThreshold, threads);
}

void vdDenoiseChromaBilateral(const Engine& engine, ConstPlane source, Plane destination,
                              ConstPlane guide) {
  vdCrossTapRangeFilter(source, destination, guide, kChromaWindow,
                        SaturateCast(engine.tuning.chromaDenoise), engine.threads());
}

void vdBlurChromaBox(const Engine& engine, ConstPlane source, Plane destination, Plane work) {
  // Scaling by the longer side keeps the blur in proportion to the picture: 4032 pixels at
  // strength 2 give a box of 8.
  const float steps = float(std::max(source.width, source.height)) * engine.tuning.chromaDenoise;
  BoxBlur(source, destination, work, SaturateCast(steps * 0.001),
          engine.threads());  // below 2 it copies
}

}  // namespace vxcam::superphoto
