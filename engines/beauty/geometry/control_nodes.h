// The regions in which a mesh warp may move pixels.
#pragma once

#include "engines/common/heap.h"

namespace vxcam::beauty {

// A disc in pixels of the mesh's image.
struct FbMeshWarpNodeDesc {
  // The disc reaches one grid cell further on each side that its offset pulls it toward by more
  // than half the radius. Other types ignore the offset.
  static constexpr int kDragged = 1;
  static constexpr int kFace = 3;

  int type;
  FbPoint centre;
  int radius;
  FbPoint offset;
  int parameters[2];  // kept for the caller
};

// In the order of their addition. Ids count from 1 and are never used again.
class ControlNodes {
 public:
  // In place of an id. One that no node has also means the last node.
  static constexpr int kFirst = -1;
  static constexpr int kLast = -2;

  explicit ControlNodes(FbHeap* heap) : heap_(heap) {}
  ~ControlNodes() { Clear(); }

  // kFbNoMemory changes nothing.
  FbStatus Add(const FbMeshWarpNodeDesc& description, int* id);

  // kFbNothingDone when there are no nodes.
  FbStatus Set(int id, const FbMeshWarpNodeDesc& description);
  FbStatus Remove(int id, FbMeshWarpNodeDesc* removed);

  void Clear();

  // True when a node's region meets a row or column segment, given from its top left end. All in
  // Q8 pixels; `cell_q8` is the size of a grid cell.
  bool Touch(FbPoint first_q8, FbPoint last_q8, FbPoint cell_q8) const;

 private:
  struct FbMeshWarpNode {
    FbMeshWarpNodeDesc description;
    int id;
    HeapPtr<FbMeshWarpNode> next;
  };
  using Link = HeapPtr<FbMeshWarpNode>;

  // The list is not empty.
  Link& Select(int id);

  FbHeap* const heap_;
  Link first_;
  int next_id_ = 1;
};

}  // namespace vxcam::beauty
