// Pyramidal Lucas-Kanade tracking on whole-pixel windows: the images are never interpolated.
// Nothing is allocated, and calls for different points may run at the same time.
#pragma once

#include "engines/superphoto/registration/points.h"
#include "engines/superphoto/registration/pyramid.h"

namespace vxcam::superphoto {

// The window reaches this far from its centre; its outermost ring only feeds the derivatives.
struct TrackWindow {
  static constexpr int kLargest = 7;  // anything above counts as this

  int half_width = kLargest;
  int half_height = kLargest;
};

// Lists of one length, in full-size pixels. A point is lost, for good, once its status is 0.
struct TrackedLists {
  Points sources;
  std::span<ImagePoint> targets;
  std::span<uint8_t> status;
};

// Finds where the whole pixel nearest to each source has gone, starting `flow` away from it.
void vdTrackPyramidLK(const Pyramid& from, const Pyramid& to, int level_count, TrackWindow window,
                      TrackedLists points, ImagePoint flow);

}  // namespace vxcam::superphoto
