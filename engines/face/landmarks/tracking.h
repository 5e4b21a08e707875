// What keeps a tracked shape on its face, and still while the face is still.
#pragma once

#include "engines/face/landmarks/face.h"

namespace vxcam::face::landmarks {

// Above this score a face counts as lost.
inline constexpr int kLostScore = 1300;
constexpr bool IsTracked(const FfdFaceCache& cache) {
  return cache.score > 0 && cache.score <= kLostScore;
}

// Moves the shape after the given eyes when they have drifted by about a hundredth of the image.
// Returns whether it did.
bool FollowEyes(FfdFace& face, int image_width, int image_height);

// Takes back, part by part, the motions since `previous` that are small or go several ways.
void SteadyShape(FfdFaceCache& cache, const Shape& previous, int image_width);

}  // namespace vxcam::face::landmarks
