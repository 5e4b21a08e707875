// The smoothed luma of a skin region, and how much of it each pixel should take.
#pragma once

#include "engines/beauty/image/progress.h"
#include "engines/beauty/image/smoothing_style.h"
#include "engines/common/plane.h"

namespace vxcam::beauty {

// What stays the same for all the regions of a picture. The image, the skin map, the processing
// space and the face space each cover the whole picture, at their own sizes.
struct SmoothingSetup {
  FbImage image;
  ConstPlane skin_map;  // 0: not skin; 1: doubtful; more: skin
  int processing_width;
  int processing_height;
  int face_space_width;
  int face_space_height;
  int64_t largest_face_area;  // in face space; a large face doubles the window from 8 to 16
  int level_gain;             // the smoothing level's entry of the level curve: 0 ... 2048
  SmoothingStyle style;
  int chroma_level;  // see PassesSkinColorRule
};

// In face space. Smoothing is eased in and around them, unless both eyes have no width.
struct ProtectedFeatures {
  FbRect eyes[2];
  FbRect mouth;
};

// Both have the size of the analysis rectangle.
struct SmoothedRegion {
  OwnedPlane luma;     // a window's mean or, at an edge, that of its two most alike blocks
  OwnedPlane weights;  // 0 ... 128: high in flat skin, 0 off the skin
};

// Analyses a rectangle of the processing space; its x is taken down to even. Columns and rows 9 to
// size - 9 are measured, with a report after each row; the border repeats their luma and fades
// their weight. Below 18 x 18 nothing is measured: the weights are 0 and the luma is the image's.
// kFbBadArgument for an invalid image, unless IsMeasuredFormat, or for a size below 1;
// kFbNoMemory; kFbCancelled. `out` is written on success only.
FbStatus FbLocalVarianceSmooth(FbHeap* heap, const SmoothingSetup& setup, FbRect analysis,
                               const ProtectedFeatures& features, RowProgress progress,
                               SmoothedRegion* out);

}  // namespace vxcam::beauty
