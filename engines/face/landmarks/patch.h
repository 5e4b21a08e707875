// The square patch in which a level sees a face: upright, and aligned with a reference shape.
#pragma once

#include <optional>

#include "engines/common/plane.h"
#include "engines/face/landmarks/face.h"
#include "engines/face/landmarks/shape_model.h"
#include "engines/face/landmarks/similarity.h"

namespace vxcam::face::landmarks {

struct PatchLayout {
  int side;
  int margin_q16;  // around the shape, as a share of its size
  Point centre;    // of the reference shape, Q16
};

// Of levels 1 to 4.
inline constexpr PatchLayout kPatchLayouts[] = {{96, 32768, {3078547, 2846291}},
                                                {128, 32768, {4185634, 3881975}},
                                                {192, 16384, {6307919, 5698206}},
                                                {320, 8192, {10553101, 9331327}}};

// From the image to a patch: a square is cut out and shrunk, given quarter turns, and aligned.
struct FfdPatchXform {
  // Around the face's present shape. Nothing when the face would have to be enlarged.
  static std::optional<FfdPatchXform> For(const FfdFace& face, PatchLayout layout,
                                          const Shape& reference);

  Shape ToPatch(const Shape& in_image) const;

  FbRect crop;
  int32_t scale;  // image pixels per pixel of the shrunk crop, Q10
  int side;
  int quarter_turns;  // 0 ... 3, anticlockwise
  Point shift;
  Similarity similarity;  // about the patch's centre, after the shift
};

// From the patch to the image.
Shape FfdMapShapeBack(const Shape& points, const FfdPatchXform& xform);

struct FacePatch {
  OwnedPlane pixels;  // black outside the image
  Shape points;
  FfdPatchXform xform;
};

// kFbUnsupported when the face is too small for the layout.
FbStatus FfdNormalizeFacePatch(FbHeap* heap, const FfdFace& face, ConstPlane image,
                               PatchLayout layout, const Shape& reference, FacePatch& patch);

// The face's present shape, as a patch would show it, in terms of `model`. Writes nothing when the
// face is too small.
void FfdProjectShape(const FfdFace& face, ShapeModel model, std::span<int32_t> coefficients,
                     PatchLayout layout, const Shape& reference);

}  // namespace vxcam::face::landmarks
