/*
 * Warps a picture around the jaws of its faces and tells which source pixels a rectangle of a
 * scaled output depends on. Evaluate and Render share one grid, which BuildGrid keeps until
 * another target size is asked for. Render hands RenderRegion one rectangle of cells for each face
 * with a jaw, while Evaluate follows the borders of its rectangle through the grid. The control
 * nodes decide which borders are followed and do not move the grid.
 */
#include "engines/beauty/geometry/mesh_warp.h"

#include "engines/beauty/geometry/jaw.h"
#include "engines/beauty/geometry/mesh_render.h"
#include "engines/beauty/geometry/points.h"

namespace vxcam::beauty {
namespace {

// The grid cells that the face's box lies in, as an even rectangle inside the image.
FbRect CellsAround(const FbFaceBoxRecord& box, const WarpGrid& grid) {
  const auto grid_line = [](int pixel, int step_q8, int lines_further) {
    return RoundShiftAway((pixel * kOneQ8 / step_q8 + lines_further) * step_q8, 8);
  };
  const FbRect bounds = BoundingBox(box.corners);
  const FbPoint step = grid.step_q8();
  const FbPoint corners[] = {
      {grid_line(bounds.x, step.x, 0), grid_line(bounds.y, step.y, 0)},
      {grid_line(Right(bounds) - 1, step.x, 1), grid_line(Bottom(bounds) - 1, step.y, 1)}};
  const FbRect image = {0, 0, grid.image().width, grid.image().height};
  return FbRectAlignEven(Intersect(BoundingBox(corners), image), kFbFormatNv12);
}

}  // namespace

FbMeshWarp::FbMeshWarp(const RetouchContext& context, Size nodes)
    : context_(context), grid_(context.heap, nodes, context.picture.size), nodes_(context.heap) {}

FbRect FbMeshWarp::Evaluate(Size target, FbRect rect, Mode mode) {
  const FbRect whole = {0, 0, target.width, target.height};
  rect = Intersect(rect, whole);
  // CanSpan keeps the target's grid step at 1 or more; Reset divides by it.
  if (IsEmpty(rect) || !WarpGrid::CanSpan({grid_.nodes().width, grid_.nodes().height}, target)) {
    return rect;
  }
  BuildGrid(target);
  const FbRect top = SourceBounds({rect.x, rect.y, rect.width, 1}, mode);
  const FbRect bottom = SourceBounds({rect.x, Bottom(rect) - 1, rect.width, 1}, mode);
  const FbRect left = SourceBounds({rect.x, rect.y, 1, rect.height}, mode);
  const FbRect right = SourceBounds({Right(rect) - 1, rect.y, 1, rect.height}, mode);
  const int x = std::min(top.x, left.x);
  const int end_x = std::max(Right(top), Right(right));
  return Intersect({x, top.y, end_x - x, Bottom(bottom) - top.y}, whole);
}

FbStatus FbMeshWarp::Render() {
  // Only at the image's own size can RunFrom report a cell as still.
  BuildGrid(grid_.image());
  for (const FbFaceWork& face : context_.faces) {
    const std::optional<Jaw> jaw = Jaw::Of(context_.picture, face);
    const FbRect region = jaw ? CellsAround(jaw->box, grid_) : FbRect{};
    if (IsEmpty(region)) continue;
    const FbStatus status = RenderRegion(context_.heap, grid_, context_.picture.image, region);
    if (status != kFbOk) return status;
  }
  return kFbOk;
}

void FbMeshWarp::BuildGrid(Size target) {
  if (grid_.target() == target) return;
  grid_.Reset(target);
  // The faces move nodes away from rest, so Reset comes first, and the border is derived from
  // nodes that have already moved.
  FbMeshWarpApplyFaces(context_, grid_.nodes());
  grid_.ExtrapolateBorder();
}

bool FbMeshWarp::IsTouched(FbRect edge) const {
  // The edge is handed over in Q8 pixels of the image: 1280 over a target of 640 gives 512, and x
  // = 100 becomes 51200, pixel 200.
  const int x_scale_q8 = grid_.image().width * kOneQ8 / grid_.target().width;
  const int y_scale_q8 = grid_.image().height * kOneQ8 / grid_.target().height;
  return nodes_.Touch({edge.x * x_scale_q8, edge.y * y_scale_q8},
                      {(Right(edge) - 1) * x_scale_q8, (Bottom(edge) - 1) * y_scale_q8},
                      grid_.step_q8());
}

FbPoint FbMeshWarp::Source(int x, int y, Mode mode, WarpGrid::Order order) const {
  const FbPoint source_q8 =
      mode == Mode::kBicubic ? grid_.CubicSource(x, y, order) : grid_.RunFrom(x, y).source_q8;
  return {source_q8.x >> 8, source_q8.y >> 8};
}

// `edge` is one pixel high or wide.
FbRect FbMeshWarp::SourceBounds(FbRect edge, Mode mode) const {
  if (!IsTouched(edge)) return edge;
  const auto order =
      edge.height == 1 ? WarpGrid::Order::kVerticalFirst : WarpGrid::Order::kHorizontalFirst;
  // Evaluate turns empty rectangles away, so the loops run at least once and set both corners.
  FbPoint low = {INT32_MAX, INT32_MAX};
  FbPoint high = {INT32_MIN, INT32_MIN};
  for (int y = edge.y; y < Bottom(edge); ++y) {
    for (int x = edge.x; x < Right(edge); ++x) {
      const FbPoint source = Source(x, y, mode, order);
      low = {std::min(low.x, source.x), std::min(low.y, source.y)};
      high = {std::max(high.x, source.x), std::max(high.y, source.y)};
    }
  }
  const int spare = mode == Mode::kBicubic ? 12 : 2;
  // BoundingBox counts both corners in: bilinear sources 10 to 20 give 8 to 22, a width of 15.
  const FbPoint corners[] = {{low.x - spare, low.y - spare}, {high.x + spare, high.y + spare}};
  return BoundingBox(corners);
}

}  // namespace vxcam::beauty
