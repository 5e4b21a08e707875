// Runs the landmark kit and the age and gender kit on reduced gray copies of a still image.
#pragma once

#include <span>

#include "vxcam/beauty.h"

namespace vxcam::beauty {

// Gives points to each face whose eyes are apart and in the image. A failure frees point arrays.
[[nodiscard]] FbStatus FitLandmarks(FbHeap* heap, const FbImage& image, std::span<SfbFace> faces);

// Stores the age and gender codes of each face that has a landmark array.
[[nodiscard]] FbStatus ClassifyFaces(FbHeap* heap, const FbImage& image, std::span<SfbFace> faces);

// The same for the faces without landmarks, which get empty arrays to hold their codes. A face
// that cannot be classified is no error, unless memory ran short for it: then kFbNoMemory, since
// its suggestions would be those of a face of no known age or gender.
[[nodiscard]] FbStatus ClassifyUnfittedFaces(FbHeap* heap, const FbImage& image,
                                             std::span<SfbFace> faces);

}  // namespace vxcam::beauty
