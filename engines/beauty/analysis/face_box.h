// The box around each face within which it may be reshaped.
#pragma once

#include "engines/beauty/context/face_cache.h"
#include "engines/beauty/context/faces.h"

namespace vxcam::beauty {

// Measures the faces whose box is not done, then withdraws the boxes that would bend a neighbour
// and marks the others as ready for reshaping. The faces are in image coordinates and each has a
// cache entry. kFbOk when a face was measured, else kFbNothingDone, or the first error:
// kFbBadArgument for a face that does not fit the image, or kFbNoMemory.
FbStatus FbAnalyzeFaceBox(FbHeap* heap, const PreparedImage& picture, Faces faces,
                          FaceCache& cache);

// The bounds, within the image, of the face's box when it is put on the face's present rectangle.
// All zero when the cache has no box for it that is done.
FbRect FbCachedFacePartBounds(const FaceCache& cache, const FbFace& face, Size image);

}  // namespace vxcam::beauty
