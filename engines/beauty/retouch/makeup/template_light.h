// Adding light to the picture in the shape of a template. Only luma changes, and never downward.
#pragma once

#include "engines/common/ycc_view.h"

namespace vxcam::beauty {

// Centres `shading` and `opacity`, which have one size, in `rect`, and lightens what they cover of
// the picture: the more, the brighter the shading. A strength of 256 keeps the opacity.
void FbTemplateLighten(Channel luma, ConstPlane shading, ConstPlane opacity, FbRect rect,
                       int strength);

struct PlacedTemplate {
  FbRect rect;
  ConstPlane region;   // of the rectangle's size; not 0 where the template lies
  ConstPlane weights;  // of any size, stretched over the rectangle
};

// The part that lies in a width x height image. Its rectangle is empty when nothing does.
PlacedTemplate FbClipPlacedTemplate(PlacedTemplate placed, int width, int height);

// Raises the shadows under the template toward a little above the region's mean, and keeps their
// fine detail. `level` is 0 ... 255. kFbNothingDone for an empty template; else as
// FbCopyRectBlurred.
FbStatus FbTemplateLiftBlend(FbHeap* heap, const FbImage& image, const PlacedTemplate& placed,
                             int level);

}  // namespace vxcam::beauty
