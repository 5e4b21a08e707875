// Registers a burst to its reference, and leaves out the frames that do not fit.
#pragma once

#include "engines/superphoto/core/burst.h"

namespace vxcam::superphoto {

// Fills the merge lists and narrows the valid rectangle. Two cameras may choose another reference.
// The reference's pyramid stays at the start of the work buffer. False when memory runs out.
[[nodiscard]] bool RegisterToReference(Burst& burst);

// Makes `reference` the tracker's, with the work buffer for its pyramids.
[[nodiscard]] bool vdPrepareReferenceTracking(ConstPlane reference, Engine& engine);

// The one-camera road, on a prepared tracker. Frames that have moved too far are left out.
void vdEstimateFrameMotions(Burst& burst);

// Drops the frames whose cells fit much worse than those of the others, or worse than 5 pixels (8
// if `lenient`).
void vdRejectMisregisteredFrames(Burst& burst, bool keep_all_if_all_bad, bool lenient);

// One frame against a prepared tracker, without tolerance for frames that keep too few points.
// Returns the number of accepted cells or -1. With two cameras it fits one motion, into the first
// cell, paints `mask` as SolveMotionWithRS does, and returns 1 or -1.
int vdEstimateMotionWithRS(Engine& engine, ConstPlane frame, Plane mask, CellMotions cells);

// Aligns two planes of half the frames' size, such as chroma, into two of a quarter.
void vdWarpHalfFrameCells(const Engine& engine, std::array<ConstPlane, 2> sources,
                          std::array<Plane, 2> destinations, CellMotions cells);

}  // namespace vxcam::superphoto
