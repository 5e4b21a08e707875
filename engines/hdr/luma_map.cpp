/*
 * Builds a small map by picking one luma sample per map pixel, passing it through the curve, and
 * blurring the result in place.
 */
#include "engines/hdr/luma_map.h"

#include "engines/hdr/box_filter.h"
#include "engines/hdr/frame.h"

namespace vxcam::hdr {

OwnedPlane SmoothLumaMap(const HdrStageContext& context, const FbImage& frame, const Curve& curve,
                         int box_size) {
  const int shift = context.scale_shift;
  OwnedPlane map = OwnedPlane::Allocate(context.heap, frame.width >> shift, frame.height >> shift);
  const Plane samples = map.view();
  const Components components(frame);
  for (int y = 0; y < samples.height; ++y) {
    // With a shift of 3, map pixel (2, 1) reads frame pixel (16, 8); no averaging precedes the
    // blur.
    for (int x = 0; x < samples.width; ++x)
      samples.At(x, y) = curve[components.LumaAt(x << shift, y << shift)];
  }
  if (!map || HdrBoxFilter(context.heap, map, box_size, 3) != kFbOk) return {};
  return map;
}

}  // namespace vxcam::hdr
