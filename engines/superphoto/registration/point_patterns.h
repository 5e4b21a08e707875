// Points to track where no corners were chosen. Those that return a count write that many whole
// pixels to the front of the list.
#pragma once

#include "engines/superphoto/registration/tracker.h"
#include "vxcam/superphoto_image.h"

namespace vxcam::superphoto {

// 640 points between the two rectangles.
int vdSelectRingPoints(_VDRect outer, _VDRect inner, PointList<ImagePoint>& points);

// Tops the first `kept` points up to `wanted` in the inner 80% of the rectangle, by lrand48.
int vdSelectRandomPoints(_VDRect rect, PointList<ImagePoint>& points, int kept, int wanted);

// 15 by 15 points over the inner 80% of the rectangle, column by column.
int vdSelectGridPoints(_VDRect rect, PointList<ImagePoint>& points);

// Fills the list at even distances, both ends included.
void vdSamplePointsOnSegment(ImagePoint first, ImagePoint last, PointList<ImagePoint>& points);
void vdSamplePointsOnSegmentInt(std::array<int, 2> first, std::array<int, 2> last,
                                PointList<ImagePoint>& points);

}  // namespace vxcam::superphoto
