// The warp that narrows the jaws in one image.
#pragma once

#include "engines/beauty/context/retouch_context.h"
#include "engines/beauty/geometry/control_nodes.h"
#include "engines/beauty/geometry/warp_grid.h"

namespace vxcam::beauty {

// The faces of the call alone shape the grid. The control nodes only tell Evaluate where to look.
// For one thread at a time.
class FbMeshWarp {
 public:
  enum class Mode { kBilinear, kBicubic };

  // `nodes` can span the image (WarpGrid::CanSpan), and the context outlives the object.
  // It is false when the heap fails, and then only good for destruction.
  FbMeshWarp(const RetouchContext& context, Size nodes);
  explicit operator bool() const { return bool(grid_); }

  // As in ControlNodes. The outputs may be null.
  FbStatus AddNode(const FbMeshWarpNodeDesc& description, int* id = nullptr) {
    return nodes_.Add(description, id);
  }
  FbStatus SetNode(int id, const FbMeshWarpNodeDesc& description) {
    return nodes_.Set(id, description);
  }
  FbStatus RemoveNode(int id, FbMeshWarpNodeDesc* removed = nullptr) {
    return nodes_.Remove(id, removed);
  }
  void ClearNodes() { nodes_.Clear(); }

  // The source pixels that a rectangle of a target of the given size is drawn from, judged by its
  // border. An edge that no control node touches is taken to stay where it is; the others get 2
  // pixels to spare (bicubic: 12). Cut to the target, and all zero when nothing is left.
  FbRect Evaluate(Size target, FbRect rect, Mode mode = Mode::kBilinear);

  // Warps the image around each face that has a Jaw. Errors are those of RenderRegion;
  // the faces before the failing one stay warped.
  FbStatus Render();

 private:
  void BuildGrid(Size target);
  bool IsTouched(FbRect edge) const;
  FbPoint Source(int x, int y, Mode mode, WarpGrid::Order order) const;
  FbRect SourceBounds(FbRect edge, Mode mode) const;

  const RetouchContext& context_;
  WarpGrid grid_;
  ControlNodes nodes_;
};

}  // namespace vxcam::beauty
