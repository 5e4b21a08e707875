// Compiles the trained tables in and maps poses onto them.
#include "engines/face/detector/cascade/models.h"

#include <cstdlib>

namespace vxcam::face {

#include "models/face_detector/eye.inc"
#include "models/face_detector/eye_confidence.inc"
#include "models/face_detector/face_confidence.inc"
#include "models/face_detector/half_profile.inc"
#include "models/face_detector/profile.inc"
#include "models/face_detector/roll30.inc"
#include "models/face_detector/roll45.inc"
#include "models/face_detector/small_face.inc"
#include "models/face_detector/upright.inc"

namespace {

// Turns a pose and window size into a pair of trained cascades and the way to lay them on the
// window. Roll picks a table entry, so a few stored models cover many angles by mirrors and
// quarter turns. Yaw then replaces the frontal pair by a profile pair.
struct RollBin {
  const FdModelPair* frontal = nullptr;
  FdOrientation orientation = kIdentity;
};

// Every 15 degrees clockwise; two lines are a quarter turn.
// clang-format off
constexpr RollBin kRollBins[] = {
    {&kUprightModel, kIdentity},      {}, {&kRoll30Model, kMirrorX},
    {&kRoll45Model, kMirrorX},            {&kRoll30Model, kClockwise}, {},
    {&kUprightModel, kClockwise},     {}, {&kRoll30Model, kAntiTranspose},
    {&kRoll45Model, kHalfTurn},           {&kRoll30Model, kHalfTurn}, {},
    {&kUprightModel, kHalfTurn},      {}, {&kRoll30Model, kMirrorY},
    {&kRoll45Model, kAnticlockwise},      {&kRoll30Model, kAnticlockwise}, {},
    {&kUprightModel, kAnticlockwise}, {}, {&kRoll30Model, kTranspose},
    {&kRoll45Model, kIdentity},           {&kRoll30Model, kIdentity}, {}};
// clang-format on

// angle / 15 for the multiples of 15.
unsigned AngleBin(int roll) {
  const unsigned angle = roll < 0 ? roll + 360 : roll;
  // Dividing by 16 instead of 15 falls one behind from 240 on, which the last term repairs: -30
  // becomes 330, then 21 + 1 = 22. A roll of 360 gives 24, past the table, and is refused by the
  // caller.
  return ((angle + 15) >> 4) + (angle > 239);
}

}  // namespace

FdModelChoice FdSelectModel(FdPose pose, int window_size) {
  const unsigned index = AngleBin(pose.roll);
  if (index >= std::size(kRollBins) || !kRollBins[index].frontal) return {};
  const RollBin& bin = kRollBins[index];
  const bool large = window_size == kLargeWindow;
  // Small windows use one model at every known roll, so 30 and 45 degrees give the same choice
  // there.
  if (pose.yaw == 0) return {large ? bin.frontal : &kSmallFaceModel, bin.orientation};

  // The upright entries are exactly the four right angles.
  if (bin.frontal != &kUprightModel) return {};
  const FdModelPair* profile = std::abs(pose.yaw) == 45 ? &kHalfProfileModel : &kProfileModel;
  // Toggling the bit, not setting it, matters at a half turn, where the mirror is already on: 3
  // becomes 2, kMirrorY. The orientation is returned even without models, because the strict
  // checks need it.
  return {large ? profile : nullptr,
          FdOrientation(bin.orientation ^ (pose.yaw < 0 ? kMirrorX : 0))};
}

}  // namespace vxcam::face
