// Registers a burst whose even and odd frames come from two cameras, perhaps at several exposures.
//
// One affine motion, found by matching corners, lies between the cameras. Frames 2k and 2k + 1 were
// taken together, so both cameras' tracked points are fitted with one grid.
#pragma once

#include "engines/superphoto/registration/cell_motion.h"

namespace vxcam::superphoto {

struct StereoBurst {
  std::span<const ConstPlane> frames;  // of the tracker's size
  int stereoRefIndex = 0;              // unless the reference is chosen by exposure

  // The caller's, with room for every frame; the first mergeCount entries describe those accepted.
  std::span<CellErrors> frameSlots;
  std::span<TransformGrid> inverseGrids;
  std::span<TransformGrid> forwardGrids;
  std::span<int> mergeFrames;  // indices into `frames`
  std::span<int> sameCameraFlags;

  // The caller's, at the motion scale, with room for all frames but one: each accepted frame warped
  // to the reference and brought to its exposure. With several exposures, `warpedSmallRaw` receives
  // them as they were exposed, unless it is empty.
  std::span<const Plane> frameWeightImages;
  std::span<const Plane> warpedSmallRaw;

  int mergeCount = 0;
  _VDRect validRect{};
  MotionPair stereoModel;  // forward leads from the reference's camera to the other
  OwnedPlane motionMask;   // at a sixteenth of the size: where that motion does not hold
};

// Returns the reference's index, or -1 with fewer than two frames or when memory runs out. The
// other camera's frames are accepted only if less than two thirds of the mask moves. Whatever the
// result, two frames or more leave the tracker without a reference.
int solveStereoMotions(_VDOFRegistration& tracker, const MotionSettings& settings,
                       StereoBurst& burst);

// Lowers the trust in the other camera's frames where the mask moves, and frees the mask. There is
// a weight image for each of the burst's first sameCameraFlags, counting from 0 to `top`, no trust.
void adjustWeightImagesWithInlierMask(StereoBurst& burst, std::span<const Plane> weight_images,
                                      int top);

}  // namespace vxcam::superphoto
