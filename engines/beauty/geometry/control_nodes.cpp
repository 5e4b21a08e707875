/*
 * Keeps a linked list of warp regions and tells whether a grid segment comes close enough to one
 * of them. Changes and removals go through one lookup that yields the owning link, so the head of
 * the list needs no case of its own. The touch query walks the list and stops at the first hit.
 */
#include "engines/beauty/geometry/control_nodes.h"

#include "engines/beauty/geometry/points.h"

namespace vxcam::beauty {
namespace {

// Along one axis, in Q8: how far a segment lies from a node's centre, and how far the node
// reaches on that side.
struct Approach {
  int64_t distance;
  int64_t extent;
};

Approach ApproachAlong(int32_t FbPoint::*axis, const FbMeshWarpNodeDesc& node, FbPoint first_q8,
                       FbPoint last_q8, FbPoint cell_q8) {
  const int centre = ToCoordinate(node.centre.*axis) * kOneQ8;
  const int radius = ToCoordinate(node.radius) * kOneQ8;
  const int nearest = std::clamp(centre, first_q8.*axis, last_q8.*axis) - centre;
  // Positive when the offset points toward the segment. With a radius of 40 pixels, an offset of
  // 30 that way gives 7680, more than 5120, and adds a cell to the reach; an offset of 20 gives
  // exactly 5120 and does not.
  const int64_t pull = int64_t{node.offset.*axis} * (nearest < 0 ? -kOneQ8 : kOneQ8);
  const bool stretched = node.type == FbMeshWarpNodeDesc::kDragged && pull > radius / 2;
  return {std::abs(nearest), radius + (stretched ? cell_q8.*axis : 0)};
}

bool Touches(const FbMeshWarpNodeDesc& node, FbPoint first_q8, FbPoint last_q8, FbPoint cell_q8) {
  const Approach x = ApproachAlong(&FbPoint::x, node, first_q8, last_q8, cell_q8);
  const Approach y = ApproachAlong(&FbPoint::y, node, first_q8, last_q8, cell_q8);
  if (x.distance >= x.extent || y.distance >= y.extent) return false;
  if (x.distance == 0 || y.distance == 0) return true;
  // Past a corner of the box the distance itself counts. With both extents 10 pixels, a segment 6
  // and 8 pixels away gives 9216 + 16384 = 25600, which equals the limit and so does not touch.
  return (Square(x.distance) >> 8) + (Square(y.distance) >> 8) < x.extent * y.extent >> 8;
}

}  // namespace

FbStatus ControlNodes::Add(const FbMeshWarpNodeDesc& description, int* id) {
  Link node = HeapNew<FbMeshWarpNode>(heap_);
  if (!node) return kFbNoMemory;
  node->description = description;
  node->id = next_id_++;
  if (id) *id = node->id;
  (first_ ? Select(kLast)->next : first_) = std::move(node);
  return kFbOk;
}

FbStatus ControlNodes::Set(int id, const FbMeshWarpNodeDesc& description) {
  if (!first_) return kFbNothingDone;
  Select(id)->description = description;
  return kFbOk;
}

FbStatus ControlNodes::Remove(int id, FbMeshWarpNodeDesc* removed) {
  if (!first_) return kFbNothingDone;
  Link& link = Select(id);
  const Link node = std::move(link);
  // The node has already left the link; otherwise this assignment would destroy it while its
  // successor is being taken from it.
  link = std::move(node->next);
  if (removed) *removed = node->description;
  return kFbOk;
}

void ControlNodes::Clear() {
  while (first_) Remove(kFirst, nullptr);
}

bool ControlNodes::Touch(FbPoint first_q8, FbPoint last_q8, FbPoint cell_q8) const {
  for (const FbMeshWarpNode* node = first_.get(); node; node = node->next.get()) {
    if (Touches(node->description, first_q8, last_q8, cell_q8)) return true;
  }
  return false;
}

// Stops at the last node when no id matches, which is how kLast works. Returning the link rather
// than the node lets Remove splice in place.
ControlNodes::Link& ControlNodes::Select(int id) {
  Link* link = &first_;
  while (id != kFirst && (*link)->id != id && (*link)->next) link = &(*link)->next;
  return *link;
}

}  // namespace vxcam::beauty
