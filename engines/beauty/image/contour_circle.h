// The circle through the two sides of a dark disc: the iris in an eye crop.
#pragma once

#include <span>

#include "engines/common/plane.h"

namespace vxcam::beauty {

// Up to six rows are scanned for the disc's sides, from three above `start_row` downward. The left
// side is sought in the first fifth of the columns, the right side in the last fifth.
struct ContourSearch {
  int start_row;
  int first_column;
  int last_column;  // inclusive
};

// The first and last row that a side could be followed to.
struct ContourRows {
  int top;
  int bottom;
};

// In crop pixels, truncated.
struct ContourCircle {
  FbPoint centre;  // kept within 0 ... the crop's width, and within the rows of the sides
  int radius;
  ContourRows left;
  ContourRows right;
};

// Follows each side up and down from where it is strongest and fits one circle to both by least
// squares. `circle` is written on kFbOk only.
// kFbNothingDone: the scan would start below 90 % of the height; the columns leave the crop; a side
// starts in the first or last row or runs into the crop's edge; the points lie on no circle.
// kFbFailed: first_column is last_column + 1. kFbBadArgument: no crop, or a side beyond 4096.
FbStatus FbFitContourCircle(ConstPlane crop, ContourSearch search, ContourCircle* circle);

// For the columns first ... end - 1, writes the sum of the four pixels to the right less that of
// the four to the left (the row's ends repeat) and gives the index in `strengths` of the first
// largest. kFbNothingDone, writing nothing, for columns outside the row or `end` below 1.
FbStatus FbRowEdgeMax(std::span<const uint8_t> row, int* strengths, int first, int end, int* index);

}  // namespace vxcam::beauty
