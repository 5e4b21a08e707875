/*
 * Builds the list of poses from two parts: the frontal rolls, given or default, and the half and
 * full profiles at roll 0. Stills put the rolls first and the profiles last; video puts the
 * profiles first.
 */
#include "engines/face/detector/passes.h"

#include <algorithm>

namespace vxcam::face {
namespace {

// Video takes one pass a frame, so its lists come back to upright every other frame.
const int16_t* DefaultRolls(const Settings& settings) {
  static constexpr int16_t kStill[] = {0, 90, -90, 45, -45, kFdRollsEnd};
  static constexpr int16_t kVideo[] = {0, 90, 0, -90, 0, 45, 0, -45, kFdRollsEnd};
  static constexpr int16_t kHintedStill[] = {0, 45, -45, kFdRollsEnd};
  static constexpr int16_t kHintedVideo[] = {0, 45, 0, -45, kFdRollsEnd};
  if (settings.Has(kFdFlagAngleHint)) return settings.video() ? kHintedVideo : kHintedStill;
  return settings.video() ? kVideo : kStill;
}

// Writes up to three and returns how many.
int ExtraViews(const Settings& settings, FdPose* views) {
  const bool half_profiles = !settings.Has(kFdFlagNoHalfProfiles);
  const bool profiles = !settings.Has(kFdFlagNoProfiles);
  int count = 0;
  // Video also gets an upright frontal pose ahead of the profiles, but not when both kinds of
  // profile are switched off.
  if (settings.video() && (half_profiles || profiles)) views[count++] = {0, 0};
  if (half_profiles) views[count++] = {0, 45};
  if (profiles) views[count++] = {0, 90};
  return count;
}

}  // namespace

// The rolls are checked up to the end mark before anything is allocated, so an unknown roll or an
// empty list leaves `poses` as it was.
FbStatus ScanPasses::Build(FbHeap* heap, const int16_t* rolls, const Settings& settings) {
  if (!rolls) rolls = DefaultRolls(settings);
  int roll_count = 0;
  for (; rolls[roll_count] != kFdRollsEnd; ++roll_count) {
    if (std::ranges::count(kRollCircle, rolls[roll_count]) == 0) return kFbUnsupported;
  }
  if (roll_count == 0) return kFbBadArgument;

  FdPose views[3];
  const int view_count = ExtraViews(settings, views);
  poses = HeapArray<FdPose>::Allocate(heap, roll_count + view_count);
  if (!poses) return kFbNoMemory;
  // The two copies fill separate ends of the array. Default video rolls with both profiles put the
  // views at 0 to 2 and the eight rolls at 3 to 10.
  std::copy_n(views, view_count, poses.data() + (settings.video() ? 0 : roll_count));
  std::transform(rolls, rolls + roll_count, poses.data() + (settings.video() ? view_count : 0),
                 [](int roll) {
                   return FdPose{roll, 0};
                 });
  // Counting over the circle counts a repeated roll once: the default video list has eight entries
  // but gives 5.
  distinct_rolls = int(std::ranges::count_if(
      kRollCircle, [&](int roll) { return std::ranges::count(poses, roll, &FdPose::roll) > 0; }));
  return kFbOk;
}

}  // namespace vxcam::face
