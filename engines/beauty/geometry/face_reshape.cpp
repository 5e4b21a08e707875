/*
 * Sizes a grid for the image, adds a disc to the mesh for each face that yields a Jaw, and renders
 * once after the last face. The shifts themselves are worked out in jaw.cpp, which selects faces
 * by the same Jaw::Of, so both agree on which ones take part.
 */
#include "engines/beauty/geometry/face_reshape.h"

#include "engines/beauty/geometry/jaw.h"
#include "engines/beauty/geometry/mesh_warp.h"
#include "engines/beauty/geometry/points.h"
#include "platform/trace.h"

namespace vxcam::beauty {
namespace {

// A disc about the face's centre, as wide as the box's longest diagonal.
FbMeshWarpNodeDesc NodeAround(const FbFaceBoxRecord& box) {
  int diameter = 0;
  for (const FbPoint a : box.corners) {
    for (const FbPoint b : box.corners) diameter = std::max(diameter, Distance(a, b));
  }
  // Halving truncates, hence the 1: a diagonal of 101 gives a radius of 51.
  return {FbMeshWarpNodeDesc::kFace, box.centre, diameter / 2 + 1, {}, {0, -45}};
}

}  // namespace

Size ReshapeGridSize(const RetouchContext& context) {
  constexpr int kNodesPerFace = 17;
  constexpr int kMinNodes = 20;
  constexpr int kMaxNodes = 50;
  int smallest = INT32_MAX;
  for (const FbFaceWork& work : context.faces) {
    smallest = std::min({smallest, work.face.rect.width, work.face.rect.height});
  }
  const PreparedImage& picture = context.picture;
  const int64_t side = std::min(picture.face_size.width, picture.face_size.height);
  // Without faces `smallest` is still INT32_MAX and the minimum applies; a face of no size gets
  // the maximum. A face of 540 on a side of 1080 gives 34 nodes, so a 1920 x 1080 image gets 34 x
  // 19.
  const int64_t wanted = smallest > 0 ? kNodesPerFace * side / smallest : kMaxNodes;
  const int64_t nodes = std::clamp<int64_t>(wanted, kMinNodes, kMaxNodes);
  const int longer = picture.size.longer_side();
  return {int(picture.size.width * nodes / longer), int(picture.size.height * nodes / longer)};
}

FbStatus FbFaceReshape(const RetouchContext& context) {
  const TraceScope trace(__func__);
  const Size nodes = ReshapeGridSize(context);
  if (context.settings.level(kFbFaceReshaping) == 0 ||
      !WarpGrid::CanSpan(nodes, context.picture.size)) {
    return kFbNothingDone;
  }
  FbMeshWarp mesh(context, nodes);
  if (!mesh) return kFbNoMemory;
  bool any = false;
  for (const FbFaceWork& face : context.faces) {
    const std::optional<Jaw> jaw = Jaw::Of(context.picture, face);
    if (!jaw) continue;
    if (const FbStatus status = mesh.AddNode(NodeAround(jaw->box))) return status;
    any = true;
  }
  return any ? mesh.Render() : kFbNothingDone;
}

}  // namespace vxcam::beauty
