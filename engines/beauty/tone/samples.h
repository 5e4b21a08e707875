// The two small RGB pictures that tone is judged by.
#pragma once

#include "engines/beauty/context/faces.h"

namespace vxcam::beauty {

struct ToneSamples {
  OwnedImage picture;  // at most 640 pixels on its longer side
  OwnedImage face;     // the middle of the largest face, 100 pixels on its longer side
};

// `faces` is not empty and lies in the image. kFbNothingDone when none has an area, kFbBadArgument
// when the largest is too thin to have a middle.
[[nodiscard]] FbStatus TakeToneSamples(FbHeap* heap, const FbImage& image, Faces faces,
                                       ToneSamples* samples);

}  // namespace vxcam::beauty
