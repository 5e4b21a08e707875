// Both eyes of a face: found separately, then checked against each other.
//
// Faces are in image coordinates, fit the image and have both eye squares.
#pragma once

#include "engines/beauty/context/face_cache.h"
#include "engines/beauty/context/prepared_image.h"

namespace vxcam::beauty {

// Works on two threads, which share the heap. kFbOk when the pair is accepted, kFbNothingDone when
// an iris is missing or the two do not match, or an error of FbAnalyzeFaceJob.
FbStatus FindEyePair(FbHeap* heap, const PreparedImage& picture, const FbFace& face, EyePair* pair);

// Irises of like size, 7 to 14 radii apart.
bool IrisesMatch(const FbEyeRecord& a, const FbEyeRecord& b);

// Compares the eyes of an accepted pair as mirror images, moves the brighter iris to where they
// agree much better, and looks for the highlights. kFbOk when they are reliably alike, else
// kFbNothingDone; either marks `refined` as done. kFbNoMemory leaves it alone.
FbStatus RefineEyePair(FbHeap* heap, const PreparedImage& picture, const FbFace& face,
                       const EyePair& pair, RefinedEyePair* refined);

// 2 when `a` has the larger sum, else 1. Both lie in the channel.
int FbCompareRectLuma(Channel luma, FbRect a, FbRect b);

// The middle of the largest spot of the brightest level in `rect`. kFbFailed when that level is not
// near white or the spot spans more than a tenth of the rectangle; kFbNoMemory.
FbStatus FbFindEyeHighlight(FbHeap* heap, Channel luma, FbRect rect, FbPoint* highlight);

}  // namespace vxcam::beauty
