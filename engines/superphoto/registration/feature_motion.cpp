// Corners, correlation and consensus, chained.
#include "engines/superphoto/registration/feature_motion.h"

#include "engines/superphoto/registration/correlation.h"
#include "engines/superphoto/registration/harris.h"
#include "engines/superphoto/registration/harris_planes.h"
#include "engines/superphoto/registration/motion_mask.h"

namespace vxcam::superphoto {
namespace {

constexpr int kPatchRadius = 7;
// Counted in pixels of the images being matched. SolveMotionWithRS matches reduced ones, so at
// scale 4 this reaches 800 pixels of the frame.
constexpr int kMaxOffset = 200;
constexpr size_t kLeastMatches = 8;
constexpr float kUnsupportedError = 99;
constexpr MaskRecipe kFrameMask{.scale = 1, .block = 4, .level = 16, .smoothing = 30};

Points StrongCorners(ConstPlane image, std::span<ImagePoint> room) {
  // The size of `room` is also the limit on corners. The threshold is the unrelaxed one, whatever
  // the tracker's own setting is.
  return room.first(vdDetectHarrisCorners(image, room, HarrisThreshold(false), int(room.size())));
}

}  // namespace

int MatchCorners(ConstPlane first, ConstPlane second, std::span<_VDMatch> matches) {
  ImagePoint in_first[kMaxCornerMatches], in_second[kMaxCornerMatches];
  return vdFindCorrelationMatches(first, second, StrongCorners(first, in_first),
                                  StrongCorners(second, in_second), matches, kPatchRadius,
                                  Square(kMaxOffset));
}

int SolveMotionWithRS(_VDOFRegistration& tracker, const MotionSettings& settings, ConstPlane frame,
                      Plane mask, float& error, MotionPair& motion) {
  // Judges the reference by the corners stored when it was prepared, although the matching below
  // detects its own. `error` and `motion` are untouched on this path.
  if (!settings.tolerateBadFrames && TooFewPoints(tracker.numStoredPoints)) return -1;
  tracker.SetCurrent(frame);
  const int scale = vdGetMotionScale(frame.width, frame.height, settings.algorithm);
  _VDMatch list[kMaxCornerMatches], room[kMaxCornerMatches];
  const Matches matches(list, MatchCorners(tracker.reference.Halved(FbLog2(scale)),
                                           tracker.current.Halved(FbLog2(scale)), list));
  // Set before anything below can return, so that too few matches, or a mask that runs out of
  // memory, leave 99 and the identity.
  error = kUnsupportedError;
  motion = {};
  if (matches.size() < kLeastMatches) return 0;

  const DominantMotion found = vdRansacAffine(matches, room);
  if (PaintMotionMask(found, kFrameMask, mask, settings.threads) < 0) return -1;
  // Support decides the error but not the motion. With 20 matches and 6 inliers the error stays
  // 99, and the motion found is still returned.
  if (found.inliers.size() >= kLeastMatches) error = 0;
  // The matches came from reduced images, so the motion is scaled up: at scale 4 a shift of 3
  // becomes 12.
  motion = AtScale(found.motion, float(scale));
  return 0;
}

}  // namespace vxcam::superphoto
