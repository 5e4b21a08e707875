// The tracker's creation and its change of images.
#include "engines/superphoto/registration/tracker.h"

#include <numbers>

#include "engines/superphoto/runtime/gray_image.h"

namespace vxcam::superphoto {
namespace {

// The coarsest level is about 16 pixels wide.
int LevelCountFor(int width) {
  // A width of 1024 gives log2(64) = 6, and 6.5 with the half, so 6 levels before the clamp. Small
  // images still get two.
  const int nearest = SaturateCast(std::log(width / 16.0) * std::numbers::log2e + 0.5);
  return std::clamp(nearest, 2, Pyramid::kMaxLevels);
}

// Each pyramid has to move together with the memory it was built in. If only the views were
// swapped, the next SetCurrent would build over the reference.
void ExchangeImages(_VDOFRegistration& tracker) {
  std::swap(tracker.reference, tracker.current);
  std::swap(tracker.refPyramidData, tracker.curPyramidData);
}

}  // namespace

// Splits one block of PyramidBytes() into two equal halves. The width and height must already be
// set, since they decide where the second half begins.
void _VDOFRegistration::UsePyramidMemory(uint8_t* memory) {
  reference = current = {};
  refPyramidData = memory;
  curPyramidData = memory + Pyramid::BytesFor(width, height);
}

// Overwrites the pyramid memory of the previous current frame. A larger image loses its right and
// bottom edges, while a smaller one keeps its own size.
void _VDOFRegistration::SetCurrent(ConstPlane image) {
  image.width = std::min(image.width, width);
  image.height = std::min(image.height, height);
  current = vdBuildGrayPyramid(image, curPyramidData, numLevels);
}

// The result is a view into `room`, which must therefore outlive it.
Matches _VDOFRegistration::Pairs(PointList<_VDMatch>& room) const {
  for (int i = 0; i < pointCount; ++i) room[i] = MatchOf(refPoints[i], trackedPoints[i]);
  return {room.data(), size_t(pointCount)};
}

TrackerPtr vdCreateOFRegistration(int width, int height, bool owns_pyramid_data) {
  if (width < 0 || height < 0) return nullptr;
  TrackerPtr tracker = HeapNew<_VDOFRegistration>(SystemHeap());
  if (!tracker) return nullptr;
  tracker->width = width;
  tracker->height = height;
  tracker->numLevels = LevelCountFor(width);
  if (owns_pyramid_data) {
    tracker->ownPyramidData = NewArray<uint8_t>(tracker->PyramidBytes());
    if (!tracker->ownPyramidData) return nullptr;
    tracker->UsePyramidMemory(tracker->ownPyramidData.data());
  }
  return tracker;
}

// The image is built in the current slot and then exchanged, so the old reference becomes the
// current frame, and its memory is the next to be overwritten.
void vdSetOFReference(ConstPlane reference, _VDOFRegistration& tracker) {
  tracker.selectRing = false;
  tracker.SetCurrent(reference);
  ExchangeImages(tracker);
}

TrackerPtr vdSetOFReference(ConstPlane reference) {
  TrackerPtr tracker = vdCreateOFRegistration(reference.width, reference.height, true);
  if (tracker) vdSetOFReference(reference, *tracker);
  return tracker;
}

void vdAdvanceOFFrame(_VDOFRegistration& tracker) {
  ExchangeImages(tracker);
  if (!tracker.refillRandom) return;
  // PackSurvivors left the survivors at the front, so the first entries are the points to carry on
  // with.
  std::copy_n(tracker.trackedPoints.begin(), std::clamp(tracker.numCarriedPoints, 0, kMaxPoints),
              tracker.refPoints.begin());
}

}  // namespace vxcam::superphoto
