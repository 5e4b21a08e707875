// A make-up template together with the mesh that lays it onto one eye.
#pragma once

#include "engines/beauty/geometry/eye_mesh.h"
#include "engines/beauty/templates/template_store.h"

namespace vxcam::beauty {

// Complete or, with a mesh of no points, empty. PlaceMeshOnFace puts the same slots on a face.
struct FbTemplateRecord {
  FbTemplate picture;     // mirrored for the right eye
  Landmarks points = {};  // by slot, in the picture's pixels
  EyeMesh mesh;
};

// Each replaces `record`, which is empty after a failure: kFbNoMemory, or as said below.

// MeshKind::kLashes. The index is limited to its list: 0 to 5 upper lashes, 6 to 11 lower.
[[nodiscard]] FbStatus FbEyelashSetup(FbHeap* heap, FbTemplateRecord& record, int index, Eye eye);

// MeshKind::kLashes. The index is limited to 0 ... 5.
[[nodiscard]] FbStatus FbEyelinerSetup(FbHeap* heap, FbTemplateRecord& record, int index, Eye eye);

// MeshKind::kShadow. kFbBadArgument for an index outside 0 ... 11.
[[nodiscard]] FbStatus FbEyeShadowSetup(FbHeap* heap, FbTemplateRecord& record, int index, Eye eye);

}  // namespace vxcam::beauty
