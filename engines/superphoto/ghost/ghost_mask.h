// Masks of where a frame, once aligned, disagrees with the reference.
//
// The planes of one call have one size. The frame is overwritten with its mask: 0 where it agrees,
// rising softly to the mode's mask value. Only the interior of `rect` is compared: the part inside
// the plane, without its last two columns and rows. Scores are fractions of the whole plane.
#pragma once

#include "engines/common/plane.h"
#include "engines/superphoto/ghost/difference_table.h"
#include "vxcam/superphoto_image.h"

namespace vxcam::superphoto {

enum class GhostMode {
  kScored,    // for the merge: marks at kFullRejection, 5
  kBroad,     // wider and softer, with a higher mask value
  kUnscored,  // as kScored, but vdBuildGhostMask does not work out its score
};

// What `work` must hold, at any alignment. One call uses it at a time; nothing is allocated.
int64_t GhostWorkBytes(int width, int height);

// Removes specks, joins what remains and fills its small holes; the broad mask value is 16.
// The score counts the pixels around which the difference is raised over a wide area, and is 0
// unless the mode is kScored. With a `score_table` it counts instead, in any mode, the solid areas
// that differ by that table, highlights left out.
float vdBuildGhostMask(ConstPlane reference, Plane frame, const GhostDiffTable& table,
                       const GhostDiffTable* score_table, _VDRect rect, uint8_t* work,
                       GhostMode mode, int threads);

// Marks and counts differences beyond `threshold`, specks included, and fills no holes. The broad
// mask value is 20.
float vdBuildGhostMaskBandRect(ConstPlane reference, Plane frame, _VDRect rect,
                               const GhostDiffTable& table, int threshold, uint8_t* work,
                               GhostMode mode, int threads);
float vdBuildGhostMaskBand(ConstPlane reference, Plane frame, const GhostDiffTable& table,
                           int threshold, uint8_t* work, GhostMode mode, int threads);

// Two further pairs of planes, such as the frames' chroma.
struct PlanePairs {
  ConstPlane p, q;
  ConstPlane r, s;
};

// Also marks, without counting them, the pixels where 2 |p - q| + |r - s| exceeds `pair_threshold`.
float vdBuildGhostMaskPlanesRect(ConstPlane reference, Plane frame, _VDRect rect,
                                 const GhostDiffTable& table, int threshold, int pair_threshold,
                                 uint8_t* work, const PlanePairs& pairs, GhostMode mode,
                                 int threads);
float vdBuildGhostMaskPlanes(ConstPlane reference, Plane frame, const GhostDiffTable& table,
                             int threshold, int pair_threshold, uint8_t* work,
                             const PlanePairs& pairs, GhostMode mode, int threads);

// Sets `mask` to 1 around the pixels where the smoothed (a - offset) - (b - bias) is beyond
// `threshold`, the outermost ones aside. The mask is not cleared first. False, with the mask
// untouched, when memory runs out.
[[nodiscard]] bool vdBuildDifferenceMask(ConstPlane a, ConstPlane b, Plane mask, int threshold,
                                         float offset, float bias, int threads);

}  // namespace vxcam::superphoto
