// Turns overlapping detections into one face each.
#pragma once

#include "engines/face/detector/face.h"

namespace vxcam::face {

// Averages each cluster of raw detections into one face, numbered from 1, and drops the weaker of
// faces that still overlap.
void FdMergeDetections(FaceList& faces);

struct OverlapRules {
  bool mark_only = false;  // the loser is marked dead instead of being freed
  bool lenient = false;    // a slight overlap is no conflict
};

// Settles `face`, which may be in any list, against the member of `faces` that overlaps it most:
// one continues the other's track, or one loses. Returns the survivor, or null without a conflict.
// `flags` are the detector's.
Face* FdResolveOverlap(FaceList& faces, Face& face, uint32_t flags, OverlapRules rules);

// Frees the younger or weaker of faces whose reported rectangles overlap, and all dead faces.
void FdSuppressOverlaps(FaceList& faces);

}  // namespace vxcam::face
