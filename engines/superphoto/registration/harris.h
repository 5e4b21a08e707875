// Harris corners for tracking, found in one pass that keeps only a few rows.
//
// Corners are whole pixels at least 8 from every edge, the strongest of each of 4 x 4 cells. The
// list needs room for `max_points` and for at least 32, which even a lower limit can yield. Results
// are the number of corners, or nothing when memory runs out.
#pragma once

#include <optional>

#include "engines/common/plane.h"
#include "engines/superphoto/registration/points.h"

namespace vxcam::superphoto {

constexpr int HarrisThreshold(bool relaxed) { return relaxed ? 200 : 3000; }

// The corners do not depend on `threads`.
std::optional<int> vdDetectHarrisSingle(ConstPlane image, std::span<ImagePoint> corners,
                                        int threshold, int max_points, int threads = 1);

// Treats threads / 2 horizontal strips as images of their own, each with its share of the points,
// so here the corners DO depend on `threads`. Of several strips, one that fails yields none.
std::optional<int> vdDetectHarrisStrips(ConstPlane image, std::span<ImagePoint> corners,
                                        int max_points, bool relaxed, int threads);

// The strict detector on several images at once. A count stays unwritten if its image fails.
void vdDetectHarrisImages(std::span<const ConstPlane> images,
                          std::span<const std::span<ImagePoint>> corners, std::span<int> counts,
                          int max_points);

}  // namespace vxcam::superphoto
