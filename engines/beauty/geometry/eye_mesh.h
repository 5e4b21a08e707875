// The triangle meshes that tie a make-up template to an eye.
//
// A mesh has the eye's two corners, points along both lids, and a frame of anchors: a row above
// the eye, one anchor beyond the outer corner, and a row below. The same slots are filled once on
// the face and once on the template, where the frame is the template's border. From an eye's
// `first_derived` slot on they hold: upper lid, lower lid, upper row, outer anchor, lower row.
#pragma once

#include "engines/beauty/geometry/landmarks.h"

namespace vxcam::beauty {

// The two kinds use the same slots, so a set of landmarks holds one at a time.
enum class MeshKind {
  kLashes,  // and eyeliner: 6 points a lid, 8 anchors a row; 31 points, 42 triangles
  kShadow,  // 3 points a lid, 5 anchors a row; 19 points, 25 triangles
};

// Three indices into EyeMesh::slots.
using MeshTriangle = std::array<uint8_t, 3>;

inline constexpr int kMostMeshTriangles = 42;

struct EyeMesh {
  std::span<const uint8_t> slots;
  std::span<const MeshTriangle> triangles;
};

// Constant tables.
EyeMesh MeshOf(MeshKind kind, Eye eye);

// Writes the lid points and anchors of both eyes of a face, from its eye contours.
void PlaceMeshOnFace(MeshKind kind, Landmarks& landmarks);

// Writes the lid points and anchors of one eye of a template, from its eye contour.
void PlaceMeshOnTemplate(MeshKind kind, Eye eye, int width, int height, Landmarks& points);

// The anchors alone, of the lash mesh of both eyes. The left eye's corners set the direction.
void FbEyeAnchorPoints(Landmarks& landmarks);

using Triangle = std::array<FbPoint, 3>;

// The point, in Q16, that is to `to` what `point` is to `from`. A `from` without area maps along
// one of its edges. Results saturate.
FbPoint FbTriangleMapPoint(const Triangle& from, const Triangle& to, FbPoint point);

}  // namespace vxcam::beauty
