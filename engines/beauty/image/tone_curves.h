// The pair of brightening curves that a picture and its face call for.
#pragma once

#include "engines/beauty/image/byte_table.h"

namespace vxcam::beauty {

// The points are levels after the curve: `mild` for the picture's, `strong` for the face's.
struct ToneCurves {
  ByteTable mild;    // for the picture: two thirds of the lift of `strong`
  ByteTable strong;  // for the face; the identity from a face median of 150
  int dark;          // the picture's 0.3 % point
  int white;         // the higher of the picture's 98 % point and the face's 99.9 % point
  int face_dark;     // the face's 0.1 % point, kept within 15 of `dark`
  int face_white;    // the face's 99.9 % point, raised to within 25 of `white`
  bool clipped;      // face_white had to be raised
};

// Counts every byte of the pixels in plane 0, so all three channels of an RGB image.
// kFbBadArgument for an invalid image.
FbStatus FbToneCurvesFromHistogram(const FbImage& picture, const FbImage& face, ToneCurves* curves);

}  // namespace vxcam::beauty
