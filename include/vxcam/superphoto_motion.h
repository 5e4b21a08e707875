// The SuperPhoto engine's fits of one motion to point matches, of which many may be wrong.
//
// Positions are in pixels. Matrices are stored row by row, act on (x, y, 1) and map the first image
// to the second. Any thread may call, and the same matches always give the same result.
#pragma once

#include "vxcam/export.h"

VXCAM_BEGIN_C

// One feature's place in the first image and in the second.
typedef struct _VDFeatureMatch {
  float x1;
  float y1;
  float x2;
  float y2;
} _VDFeatureMatch;

// A point at (X, Y) from the image's centre moves by (t0 + t2 X + t3 Y, t1 + t2 Y - t3 X). Where no
// motion is found, or memory runs out, the matrix is the identity, the scale 1 and all else 0.
typedef struct _VDMotionModel {
  float t0;
  float t1;
  float t2;
  float t3;
  float matrix[9];  // also measures from the centre
  float angle;      // radians
  float scale;
  int32_t inlierCount;
  int32_t* inlierIndices;  // into the caller's matches; freed by vdReleaseMotionModel
} _VDMotionModel;

// The affine motion that most matches follow to within the root of 2 pixels. Returns their number.
// Both matrices are all zero, but for the model's last element, when there is none.
VXCAM_EXPORT int vdRansacAffine(const _VDFeatureMatch* matches, int count, float model[9],
                                float inverse[9]);

// The shift that most matches follow to within 3 pixels. Only the record's matrix is set; their
// number goes to `inlierCount`, which may be null.
VXCAM_EXPORT _VDMotionModel vdEstimateTranslationModel(const _VDFeatureMatch* matches, int count,
                                                       int* inlierCount);

// The same for a rotation, scaling and shift. The time grows with the cube of `count`.
VXCAM_EXPORT _VDMotionModel vdEstimateSimilarityModel(const _VDFeatureMatch* matches, int count,
                                                      int width, int height);

// Splits the matches into such motions, of five or more each, and prefers one that has many
// matches, covers much of the image and moves about 30 pixels to the left.
VXCAM_EXPORT _VDMotionModel vdEstimateDominantSimilarity(const _VDFeatureMatch* matches, int count,
                                                         int width, int height);

VXCAM_EXPORT void vdReleaseMotionModel(_VDMotionModel* model);

VXCAM_END_C
