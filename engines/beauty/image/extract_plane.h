// One component of an image as a gray plane, thinned out by whole steps.
#pragma once

#include "engines/beauty/image/formats.h"

namespace vxcam::beauty {

// out(j, i) is the sample of pixel (origin.x + j * step_x, origin.y + i * step_y), or of the
// nearest pixel inside. Origin and steps are not negative; `channel` is not null.
void SampleChannel(Channel channel, FbPoint origin, int step_x, int step_y, Plane out);

// SampleChannel from the corner of `rect`, with steps of rect.width / out.width and
// rect.height / out.height pixels, truncated. The chroma of a gray image is 128.
// kFbUnsupported unless IsSampledFormat; kFbBadArgument for an invalid image, an empty `out` or a
// rectangle that is not inside.
FbStatus FbExtractPlane(const FbImage& image, Component component, FbRect rect, Plane out);
inline FbStatus FbExtractPlane(const FbImage& image, Component component, Plane out) {
  return FbExtractPlane(image, component, {0, 0, image.width, image.height}, out);
}

// FbExtractPlane into a new width x height plane, then one FbBoxFilter. `out` is written on
// success only.
FbStatus FbPlaneBoxFiltered(FbHeap* heap, const FbImage& image, Component component, int width,
                            int height, FbRect rect, int side, OwnedPlane* out);

}  // namespace vxcam::beauty
