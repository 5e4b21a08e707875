// Crops and changes of scale.
#include "engines/superphoto/core/framing.h"

#include "engines/common/numeric.h"

namespace vxcam::superphoto {
namespace {

constexpr double kLeastUsefulEnlargement = 1.4;

}  // namespace

void CropToZoom(Burst& burst) {
  const Geometry& geometry = burst.engine.geometry;
  const Size border = geometry.margin / 2;
  _VDRect& rect = burst.validRect;
  // The corners are inclusive, hence the -1. A region 1000 wide with a margin of 40 keeps columns
  // 20 to 979, the 960 of the crop. The rectangle can only shrink here, and without a margin it is
  // merely held inside the region.
  rect = {std::max(rect.x0, border.width), std::max(rect.y0, border.height),
          std::min(rect.x1, geometry.region.width - border.width - 1),
          std::min(rect.y1, geometry.region.height - border.height - 1)};
}

Size vdFitMergeSizeToValidArea(Burst& burst) {
  // Done ahead of the early return, so the rectangle is trimmed even when the planned size stands.
  CropToZoom(burst);
  const Engine& engine = burst.engine;
  const Size planned = engine.geometry.merge_size(), frame = SizeOf(engine.geometry.region);
  if (engine.setup.crop() || !engine.geometry.intermediate || !engine.switches.cellGrid)
    return planned;

  _VDRect& rect = burst.validRect;
  const Size span = {rect.x1 - rect.x0, rect.y1 - rect.y0};
  if (planned.width <= span.width || planned.height <= span.height ||
      float(planned.width) / float(span.width) > kLeastUsefulEnlargement)
    return planned;

  const float share = std::min(float(span.width + 1) / float(frame.width),
                               float(span.height + 1) / float(frame.height));
  const auto fitted = [&](int extent) { return SaturateCast(0.5 + share * float(extent)) & ~3; };
  const Size size = {fitted(frame.width), fitted(frame.height)};
  rect.x1 = rect.x0 + size.width - 1;
  rect.y1 = rect.y0 + size.height - 1;
  return size;
}

CellGrid CellGridOf(const Engine& engine) {
  const Geometry& geometry = engine.geometry;
  // At zoom 1 without a margin the crop is the whole frame, so crop mode alone does not call for
  // the whole grid.
  const bool zoomed = engine.setup.crop() && (geometry.zoom != 1 || geometry.margin != Size{});
  return engine.switches.cellGrid || zoomed ? CellGrid::kWhole : CellGrid::kClipped;
}

void FrameValidArea(Burst& burst, Size size) {
  if (CellGridOf(burst.engine) != CellGrid::kWhole) return;
  vdMapTransformGridsToOutput(burst.inverseGrids, burst.forwardGrids, burst.validRect, size.width,
                              size.height, burst.mergeCount);
}

MotionPair vdMakeScaleMatrices(Size from, Size to) {
  const float x = float(double(to.width) / from.width), y = float(double(to.height) / from.height);
  // From 1000 to 1500 wide, `forward` multiplies x by 1.5 and `inverse` divides by it. There is no
  // translation.
  return {.inverse = {1 / x, 0, 0, 0, 1 / y, 0, 0, 0, 1}, .forward = {x, 0, 0, 0, y, 0, 0, 0, 1}};
}

void ScaleOutput(Burst& burst, Size from, Size to) {
  const MotionPair scale = vdMakeScaleMatrices(from, to);
  burst.TransformMotions([&](const MotionPair& motion) {
    // A forward motion leads from the picture to a frame, so a point at the new size is first
    // taken back to the old one by scale.inverse. Multiplying the other matrix on the left by
    // scale.forward keeps the two inverse to each other.
    return MotionPair{.inverse = scale.forward * motion.inverse,
                      .forward = motion.forward * scale.inverse};
  });
}

void vdScaleGridTranslations(Burst& burst) {
  // LumaPerChroma divides by the chroma width, so frames without chroma must leave before it.
  if (!burst.reference().u) return;
  const float scale = 1.f / LumaPerChroma(burst.reference());
  burst.TransformMotions([&](const MotionPair& motion) { return AtScale(motion, scale); });
}

void vdScaleGridsForChroma(Burst& burst) {
  // The reference must have chroma here, because the ratio is also taken for the rectangle,
  // without a test.
  vdScaleGridTranslations(burst);
  const int ratio = LumaPerChroma(burst.reference());
  _VDRect& rect = burst.validRect;
  // At a ratio of 2 the near corner rounds up and the inclusive far corner down, so luma columns 5
  // to 11 become chroma columns 3 to 5.
  rect = {(rect.x0 + 1) / ratio, (rect.y0 + 1) / ratio, rect.x1 / ratio, rect.y1 / ratio};
}

}  // namespace vxcam::superphoto
