// The point tracker's state: two pyramids, and the points that it follows from one to the other.
//
// Create it, set a reference, track frames (tracking.h) and read the pairs; then set the next
// reference. One thread at a time. Images are not copied, and must outlive their use. They have the
// tracker's size, or are cut to it.
#pragma once

#include "engines/superphoto/registration/lucas_kanade.h"

namespace vxcam::superphoto {

template <typename T>
using PointList = std::array<T, kMaxPoints>;

struct _VDOFRegistration {
  // The memory that UsePyramidMemory needs.
  int64_t PyramidBytes() const { return 2 * Pyramid::BytesFor(width, height); }

  // Forgets both images. The memory stays the caller's, who may reuse it between bursts.
  void UsePyramidMemory(uint8_t* memory);

  // Makes the image the current frame.
  void SetCurrent(ConstPlane image);

  // The pairs that survived the last run.
  Matches Pairs(PointList<_VDMatch>& room) const;

  int width = 0;
  int height = 0;
  int numLevels = 0;

  // The owner's settings.
  TrackWindow window;
  bool relaxedThresholds = false;
  ImagePoint initialFlow{};  // the expected motion, in whole pixels
  float errorFactor = 1;     // for vdEstimateLocalAffine
  int minTrackedPoints = 1;  // for vdPredictBoxMedianFlow

  // Where the points come from: the first of these that is set, else a grid.
  int numStoredPoints = -1;
  PointList<ImagePoint> storedPoints{};
  bool selectRing = false;
  bool refillRandom = false;
  int numCarriedPoints = 0;  // that the random points are added to

  Pyramid reference;
  Pyramid current;
  uint8_t* refPyramidData = nullptr;
  uint8_t* curPyramidData = nullptr;
  HeapArray<uint8_t> ownPyramidData;

  // The last run's results, in full-size pixels. The survivors are moved to the front...
  int pointCount = 0;
  PointList<ImagePoint> refPoints{};
  PointList<ImagePoint> trackedPoints{};
  PointList<float> ncc{};
  PointList<float> fbError{};
  // ...but not in these.
  PointList<ImagePoint> backPoints{};
  PointList<uint8_t> status{};

  // Left by median_flow.h.
  PointList<float> flowX{};
  PointList<float> flowY{};
  PointList<int32_t> keptIndex{};
  float medianFbError = 0;
  float medianNcc = 0;
  ImagePoint medianFlow{};
};

using TrackerPtr = HeapPtr<_VDOFRegistration>;

// Null on failure. A tracker without pyramid memory, its own or lent, loses every point.
TrackerPtr vdCreateOFRegistration(int width, int height, bool owns_pyramid_data);

void vdSetOFReference(ConstPlane reference, _VDOFRegistration& tracker);

// The same on a new tracker that owns its memory. Null on failure.
TrackerPtr vdSetOFReference(ConstPlane reference);

// The current frame becomes the reference, and the carried points the next run's first sources.
void vdAdvanceOFFrame(_VDOFRegistration& tracker);

}  // namespace vxcam::superphoto
