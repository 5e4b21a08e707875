// The first stage of every detection: from the caller's picture to a frame that can be analysed.
#pragma once

#include "engines/face/detector/detector.h"

namespace vxcam::face {

// Forgets the last still picture, or carries video faces over to a new frame size; chooses the
// steps and scales; and converts `image`, which comes from ReadImageRecord, unless told not to.
FbStatus FdPrepareDetection(Detector& detector, const FdImage& image, Progress progress,
                            bool convert = true);

// The middle of the work image that the region percentages ask for.
FbRect CentredScanRegion(const Detector& detector);

}  // namespace vxcam::face
