// A coarse lattice of source positions that says where each pixel of a warped image comes from.
#pragma once

#include "engines/beauty/context/prepared_image.h"

namespace vxcam::beauty {

// The nodes are in Q8 pixels. The inner ones span the image from its first pixel to its last; one
// more ring lies outside.
class WarpGrid {
 public:
  // Consecutive pixels of one row and cell, whose source positions advance by a constant step.
  struct Run {
    FbPoint source_q8;
    FbPoint step_q8;
    int length;
    bool still;  // the cell's corners are where Reset put them, in a target of the image's size
  };

  enum class Order { kVerticalFirst, kHorizontalFirst };

  // True when a lattice of nodes.width x nodes.height can span the image.
  static bool CanSpan(Size nodes, Size image);

  // Needs CanSpan. The grid is empty when the heap fails, and unset until Reset.
  WarpGrid(FbHeap* heap, Size nodes, Size image);
  explicit operator bool() const { return bool(nodes_); }

  PlaneView<FbPoint> nodes() const { return nodes_.view(); }
  Size image() const { return image_; }
  Size target() const { return target_; }
  FbPoint step_q8() const { return step_q8_; }

  // Makes the warp a plain stretch of the image over `target`, which the lattice can span.
  void Reset(Size target);

  // Continues the inner nodes into the outer ring, after they were moved.
  void ExtrapolateBorder();

  // An even number of rows: no pixel reads a row further from its own, in a target of the image's
  // size.
  int VerticalReach() const;

  // Bilinear, from a pixel of the target to the end of its cell.
  Run RunFrom(int x, int y) const;

  // Catmull-Rom. The order of the two passes shows only in the rounding.
  FbPoint CubicSource(int x, int y, Order order) const;

 private:
  struct CellPosition {
    int cell;  // lies between nodes cell + 1 and cell + 2
    int fraction_q8;
  };

  static CellPosition Locate(int pixel, int cells_per_pixel_q20, int node_count);

  OwnedPlaneOf<FbPoint> nodes_;
  Size image_;
  Size target_ = {};
  FbPoint step_q8_;
  FbPoint cells_per_pixel_q20_ = {};
};

}  // namespace vxcam::beauty
