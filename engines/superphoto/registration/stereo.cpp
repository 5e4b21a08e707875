// The two-camera solver: between the cameras, within each, then the choice of frames.
#include "engines/superphoto/registration/stereo.h"

#include "engines/superphoto/registration/exposures.h"
#include "engines/superphoto/registration/feature_motion.h"
#include "engines/superphoto/registration/motion_mask.h"
#include "engines/superphoto/registration/tracking.h"
#include "engines/superphoto/resize/halving.h"
#include "engines/superphoto/runtime/gray_image.h"

namespace vxcam::superphoto {
namespace {

constexpr int kMatchScale = 2;  // corners are matched at half size
constexpr int kMaskScale = 16;
constexpr int kMaskSmoothing = 15;
constexpr uint8_t kMovingLevel = 5;
constexpr uint8_t kMovingLevelOfExposures = 16;
constexpr float kCoverageTolerance = 10;
constexpr int kMostFramesToBrighten = 4;

// The frame that the other camera took at the same time. An odd burst's last frame has none.
constexpr int PartnerOf(int frame) { return frame ^ 1; }
// Even frames come from one camera and odd frames from the other.
constexpr bool SameCamera(int frame, int other) { return frame % 2 == other % 2; }

// The points that both cameras tracked into one pair of frames, as the reference's camera sees
// them.
struct PairTracks {
  // Copies the tracker's points out, since the next frame tracked replaces them. Both ends of a
  // match go through the same transform, so the match describes motion in the view of the
  // reference's camera.
  void Append(const _VDOFRegistration& tracker, const Transform& to_reference_camera) {
    for (int i = 0; i < tracker.pointCount; ++i) {
      matches[count++] = MatchOf(MapPoint(to_reference_camera, tracker.refPoints[i]),
                                 MapPoint(to_reference_camera, tracker.trackedPoints[i]));
    }
  }

  size_t count = 0;
  // Each camera adds at most one tracker's worth of points to a pair, hence twice the limit.
  _VDMatch matches[2 * kMaxPoints];
};

// Runs once for one burst and writes its results into it. The reference is chosen first, as the
// other motions are relative to it; then the camera-to-camera model, the per-cell motions, the
// motion mask and the warps follow, each using what came before. The burst needs at least one
// frame, because the members below read it on construction.
class StereoSolver {
 public:
  StereoSolver(_VDOFRegistration& tracker, const MotionSettings& settings, StereoBurst& burst)
      : tracker_(tracker), settings_(settings), burst_(burst) {}

  // The tracker may be looking at the solver's copies.
  ~StereoSolver() { tracker_.reference = tracker_.current = {}; }

  // Returns the index of the reference frame, or -1 when a step fails.
  int Solve() {
    if (settings_.algorithm == _VDMULTISHOTALGORITH::kMultiExposure) {
      // The measured exposures override the reference that the burst asked for. This must come
      // before any motion is solved.
      if (!exposures_.Measure(burst_.frames)) return -1;
      reference_ = exposures_.getReferenceFrameIndex();
    }
    if (!solveBetweenCamerasMotion() || !solveWithinCameraMotion()) return -1;
    const std::optional mostly_still = getMotionMask();
    if (!mostly_still) return -1;
    warpSmallHDRFrames(*mostly_still);
    return reference_;
  }

 private:
  bool solveBetweenCamerasMotion();
  bool solveWithinCameraMotion();
  std::optional<bool> getMotionMask();
  void warpSmallHDRFrames(bool both_cameras);

  bool TrackCamera(int anchor, const Transform& to_reference_camera, std::span<PairTracks> tracks);
  void FitPair(int pair, const PairTracks& tracks);
  void WarpAccepted(int frame, int position);

  CellMotions CellsAt(int position) const {
    return {burst_.frameSlots[position], burst_.inverseGrids[position],
            burst_.forwardGrids[position]};
  }

  _VDOFRegistration& tracker_;
  const MotionSettings& settings_;
  StereoBurst& burst_;
  const int count_ = int(burst_.frames.size());
  const int width_ = burst_.frames[0].width;
  const int height_ = burst_.frames[0].height;
  int reference_ = std::clamp(burst_.stereoRefIndex, 0, count_ - 1);
  Exposures exposures_;
  HeapArray<_VDMatch> explained_;  // holds the lists of between_
  DominantMotion between_;
};

bool StereoSolver::solveBetweenCamerasMotion() {
  // An unpaired last frame is left out here: 5 frames give 2 pairs.
  const int pairs = count_ / 2;
  const HeapArray<_VDMatch> matches = NewArray<_VDMatch>(int64_t{pairs} * kMaxCornerMatches);
  explained_ = NewArray<_VDMatch>(matches.size());
  // One buffer for each camera, picked by the frame's parity and refilled for every pair.
  const OwnedPlane halves[] = {NewPlane(width_ / kMatchScale, height_ / kMatchScale),
                               NewPlane(width_ / kMatchScale, height_ / kMatchScale)};
  if (!matches || !explained_ || !halves[0] || !halves[1]) return false;

  const auto half_of = [&](int frame) { return halves[frame % 2].view(); };
  int found = 0;
  for (int even = 0; even < 2 * pairs; even += 2) {
    for (const int frame : {even, even + 1}) vdDownscaleHalf(burst_.frames[frame], half_of(frame));
    if (exposures_.measured()) {
      // The darker half is mapped in place to its partner's exposure, so that corners look alike
      // in both.
      const int darker = exposures_.IsDarker(even + 1, even) ? even + 1 : even;
      vdApplyLut(half_of(darker), half_of(darker), exposures_.Matching(darker, PartnerOf(darker)));
    }
    // The parity of the reference picks the camera here, not the frame, so each pair is matched
    // from the reference's camera to the other. The matches of all pairs go into one list, as one
    // model serves the whole burst.
    found += MatchCorners(half_of(reference_), half_of(PartnerOf(reference_)),
                          matches.span().subspan(found, kMaxCornerMatches));
  }
  // The result's lists are views of explained_, a member, because the motion mask reads them after
  // the local matches are gone.
  between_ = vdRansacAffine(matches.span().first(found), explained_.span());
  // The corners were matched at half size, so the motion is brought to full size. Without inliers
  // the default pair stands in, the same that FitPair uses within a camera.
  burst_.stereoModel =
      between_.inliers.empty() ? MotionPair{} : AtScale(between_.motion, kMatchScale);
  return true;
}

// Follows the corners of `anchor` through its camera's other frames. They are brought to the
// anchor's exposure, unless it is the darker of only two, and is brought to theirs.
bool StereoSolver::TrackCamera(int anchor, const Transform& to_reference_camera,
                               std::span<PairTracks> tracks) {
  const OwnedPlane copy = exposures_.measured() ? NewPlane(width_, height_) : OwnedPlane();
  if (exposures_.measured() && !copy) return false;
  // There is a single copy, so each call overwrites the picture of the one before.
  const auto matched = [&](int frame, int target) -> ConstPlane {
    vdApplyLut(burst_.frames[frame], copy.view(), exposures_.Matching(frame, target));
    return copy.view();
  };

  // Flipping the second bit gives a neighbour from the same camera: 0 and 2, or 1 and 3. In a
  // burst of at most four frames it is that camera's only other frame.
  const int sibling = anchor ^ 2;
  const bool brighten =
      count_ <= kMostFramesToBrighten && sibling < count_ && exposures_.IsDarker(anchor, sibling);
  // A brightened anchor occupies the single copy for the whole loop. That is why the other frames
  // are then tracked as they are: adapting them would overwrite the picture that the tracker
  // refers to.
  const ConstPlane start = brighten ? matched(anchor, sibling) : burst_.frames[anchor];
  if (!vdPrepareReferenceTracking(start, tracker_, settings_)) return false;
  for (int frame = anchor % 2; frame < count_; frame += 2) {
    if (frame == anchor) continue;
    const bool adapt = exposures_.measured() && !brighten;
    vdTrackOFFrame(tracker_, adapt ? matched(frame, anchor) : burst_.frames[frame],
                   settings_.threads);
    // The anchor's own pair receives nothing, as the anchor is skipped.
    tracks[frame / 2].Append(tracker_, to_reference_camera);
  }
  return true;
}

void StereoSolver::FitPair(int pair, const PairTracks& tracks) {
  CellErrors errors{};
  // Identity stays in place for the reference's own pair, whose two frames were taken at the same
  // time. With reference 2, frame 3 differs from it by the stereo model alone.
  TransformGrid inverse = UniformGrid(Transform::Identity()), forward = inverse;
  if (pair != reference_ / 2) {
    solveMotionWithLMS({tracks.matches, tracks.count}, tracker_.errorFactor, settings_,
                       {errors, inverse, forward}, width_, height_);
  }
  // The bound drops the missing partner at the end of an odd burst.
  for (int frame = 2 * pair; frame < std::min(2 * pair + 2, count_); ++frame) {
    // Both frames of a pair share the motion over time. The other camera's frame also needs the
    // step between the cameras, so that its grids relate it to the reference.
    const MotionPair camera = SameCamera(frame, reference_) ? MotionPair{} : burst_.stereoModel;
    burst_.frameSlots[frame] = errors;
    for (int cell = 0; cell < kGridCells; ++cell) {
      vdMultiply3x3Pair(inverse[cell], forward[cell], camera.inverse, camera.forward,
                        burst_.inverseGrids[frame][cell], burst_.forwardGrids[frame][cell]);
    }
  }
}

bool StereoSolver::solveWithinCameraMotion() {
  // Rounded up, so that an unpaired last frame has tracks too: 5 frames need 3 entries.
  const HeapArray<PairTracks> tracks = NewArray<PairTracks>((count_ + 1) / 2);
  if (!tracks || !TrackCamera(reference_, Transform::Identity(), tracks.span())) return false;
  const int partner = PartnerOf(reference_);
  // The inverse is needed because the stereo model leads from the reference's camera to the other.
  // If the reference is the last frame of an odd burst, it has no partner and the other camera is
  // not tracked: with 5 frames and reference 4, the partner would be 5.
  if (partner < count_ && !TrackCamera(partner, burst_.stereoModel.inverse, tracks.span()))
    return false;
  for (int pair = 0; pair < tracks.size(); ++pair) FitPair(pair, tracks[pair]);
  return true;
}

// Whether less than two thirds of it moves; nothing when memory runs out.
std::optional<bool> StereoSolver::getMotionMask() {
  // Kept in the burst, since the weight images are masked by a later call. Tiny frames still get a
  // mask of one pixel.
  burst_.motionMask = NewPlane(std::max(width_ / kMaskScale, 1), std::max(height_ / kMaskScale, 1));
  const Plane mask = burst_.motionMask.view();
  // Takes match positions from half size to mask size: 2 / 16 is one eighth.
  const MaskRecipe recipe{.scale = float(kMatchScale) / kMaskScale,
                          .block = 1,
                          .level = exposures_.measured() ? kMovingLevelOfExposures : kMovingLevel,
                          .smoothing = kMaskSmoothing};
  const int moving = mask ? PaintMotionMask(between_, recipe, mask, settings_.threads) : -1;
  if (moving < 0) return std::nullopt;
  // Moving pixels must be fewer than twice the still ones. Of 100, 66 pass because 66 < 68, while
  // 67 fail because 67 is not below 66.
  return moving < 2 * (mask.width * mask.height - moving);
}

void StereoSolver::WarpAccepted(int frame, int position) {
  const Plane small_image = burst_.frameWeightImages[position];
  // With measured exposures the warped picture may be wanted both as taken and matched to the
  // reference. Without a place for the raw one, the table is applied in place to the small image.
  const bool keep_raw = exposures_.measured() && !burst_.warpedSmallRaw.empty();
  const Plane warped = keep_raw ? burst_.warpedSmallRaw[position] : small_image;
  // Reads the cells by position, not by frame, so they must have been moved there already.
  vdWarpFrameByCells(tracker_, settings_, burst_.frames[frame], warped, CellsAt(position));
  if (exposures_.measured()) {
    vdApplyLut(warped, small_image, exposures_.Matching(frame, reference_, TopLevels::kWhite));
  }
}

void StereoSolver::warpSmallHDRFrames(bool both_cameras) {
  // Starts as the whole frame, with inclusive last coordinates.
  burst_.validRect = {0, 0, width_ - 1, height_ - 1};
  int position = 0;
  for (int frame = 0; frame < count_; ++frame) {
    const bool same_camera = SameCamera(frame, reference_);
    // When most of the scene moves, the other camera's frames are left out.
    if (frame == reference_ || !(same_camera || both_cameras)) continue;
    if (!vdCheckGridCoverage(burst_.inverseGrids[frame], {}, width_ - 1, height_ - 1,
                             burst_.validRect, kCoverageTolerance)) {
      continue;
    }
    // Accepted frames are packed to the front. The position never passes the frame, so no entry is
    // overwritten before it is read. With reference 0 of 4 and all accepted, frames 1, 2 and 3
    // move to 0, 1 and 2.
    burst_.frameSlots[position] = burst_.frameSlots[frame];
    burst_.inverseGrids[position] = burst_.inverseGrids[frame];
    burst_.forwardGrids[position] = burst_.forwardGrids[frame];
    burst_.mergeFrames[position] = frame;
    burst_.sameCameraFlags[position] = same_camera;
    WarpAccepted(frame, position++);
  }
  // Entries from this position on are leftovers and do not describe merged frames.
  burst_.mergeCount = position;
}

}  // namespace

int solveStereoMotions(_VDOFRegistration& tracker, const MotionSettings& settings,
                       StereoBurst& burst) {
  // The size is checked before the solver is built, as its constructor already reads the first
  // frame.
  return burst.frames.size() < 2 ? -1 : StereoSolver(tracker, settings, burst).Solve();
}

void adjustWeightImagesWithInlierMask(StereoBurst& burst, std::span<const Plane> weight_images,
                                      int top) {
  for (size_t i = 0; i < weight_images.size(); ++i) {
    // The images follow the merge order, as the flags do. The mask comes from matches between the
    // cameras, so frames of the reference's own camera are left as they are.
    if (!burst.sameCameraFlags[i]) ApplyMotionMask(burst.motionMask.view(), top, weight_images[i]);
  }
  // Frees the mask, so this can be done once for each solved burst.
  burst.motionMask = {};
}

}  // namespace vxcam::superphoto
