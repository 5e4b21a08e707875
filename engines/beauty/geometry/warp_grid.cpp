/*
 * Maps target pixels to source positions through a lattice of nodes, spaced evenly over the
 * target, that hold Q8 positions in the image. Reset puts the nodes at rest, callers then move
 * them, and ExtrapolateBorder comes last because it derives the outer ring from the nodes inside.
 * RunFrom interpolates linearly and describes a run of pixels at once, while CubicSource blends
 * sixteen nodes for one pixel.
 */
#include "engines/beauty/geometry/warp_grid.h"

#include "engines/beauty/geometry/points.h"

namespace vxcam::beauty {
namespace {

// n nodes have n - 3 cells inside the image.
FbPoint StepQ8(Size nodes, Size image) {
  // A width of 641 under 13 nodes gives 640 * 256 / 10 = 16384, or 64 pixels; CanSpan rules out a
  // divisor of 0.
  return {(image.width - 1) * kOneQ8 / (nodes.width - 3),
          (image.height - 1) * kOneQ8 / (nodes.height - 3)};
}

FbPoint Beyond(FbPoint edge, FbPoint inner) { return {2 * edge.x - inner.x, 2 * edge.y - inner.y}; }

FbPoint Linear(FbPoint a, FbPoint b, int64_t t) {
  return {a.x + int((b.x - a.x) * t >> 8), a.y + int((b.y - a.y) * t >> 8)};
}

// Between p[1] and p[2], at t in Q8.
FbPoint Cubic(const FbPoint (&p)[4], int t) {
  // Catmull-Rom weights. At t = 128 leave and arrive are 16 and cross is 128, so 0, 256, 512, 768
  // blend to 384.
  const int t2 = t * t >> 8;
  const int t3 = t2 * t >> 8;
  const int64_t leave = -((2 * t2 - t3 - t) >> 1);
  const int64_t arrive = (t2 - t3) >> 1;
  const int64_t cross = 3 * t2 - 2 * t3;
  const auto blend = [&](int p0, int p1, int p2, int p3) {
    return p1 + int((leave * (p2 - p0) + arrive * (p1 - p3) + cross * (p2 - p1)) >> 8);
  };
  return {blend(p[0].x, p[1].x, p[2].x, p[3].x), blend(p[0].y, p[1].y, p[2].y, p[3].y)};
}

}  // namespace

bool WarpGrid::CanSpan(Size nodes, Size image) {
  const auto spans = [](int count, int pixels) {
    return count > 3 && pixels > 1 && pixels <= kMaxCoordinate &&
           count - 3 <= (pixels - 1) * kOneQ8;
  };
  return spans(nodes.width, image.width) && spans(nodes.height, image.height);
}

WarpGrid::WarpGrid(FbHeap* heap, Size nodes, Size image)
    : nodes_(OwnedPlaneOf<FbPoint>::Allocate(heap, nodes.width, nodes.height)),
      image_(image),
      step_q8_(StepQ8(nodes, image)) {}

void WarpGrid::Reset(Size target) {
  const PlaneView<FbPoint> grid = nodes();
  for (int j = 0; j < grid.height; ++j) {
    for (int i = 0; i < grid.width; ++i)
      grid.At(i, j) = {(i - 1) * step_q8_.x, (j - 1) * step_q8_.y};
  }
  // Only the pace depends on the target; node positions stay in image pixels. A step of 16384
  // gives 16384 in Q20, 1/64 of a cell per pixel.
  const FbPoint target_step_q8 = StepQ8({grid.width, grid.height}, target);
  target_ = target;
  cells_per_pixel_q20_ = {(1 << 28) / target_step_q8.x, (1 << 28) / target_step_q8.y};
}

void WarpGrid::ExtrapolateBorder() {
  const PlaneView<FbPoint> grid = nodes();
  const int right = grid.width - 1;
  const int bottom = grid.height - 1;
  for (int i = 1; i < right; ++i) {
    grid.At(i, 0) = Beyond(grid.At(i, 1), grid.At(i, 2));
    grid.At(i, bottom) = Beyond(grid.At(i, bottom - 1), grid.At(i, bottom - 2));
  }
  // The corners are derived from the top and bottom rows, so those must be filled first.
  for (int j = 0; j <= bottom; ++j) {
    grid.At(0, j) = Beyond(grid.At(1, j), grid.At(2, j));
    grid.At(right, j) = Beyond(grid.At(right - 1, j), grid.At(right - 2, j));
  }
}

int WarpGrid::VerticalReach() const {
  const PlaneView<FbPoint> grid = nodes();
  int shift_q8 = 0;
  // RunFrom does not read row 0 and column 0, so they are left out.
  for (int j = 1; j < grid.height; ++j) {
    for (int i = 1; i < grid.width; ++i) {
      shift_q8 = std::max(shift_q8, std::abs(grid.At(i, j).y - (j - 1) * step_q8_.y));
    }
  }
  // The truncations of RunFrom grow with the cells; the sampler reads one row more.
  const int drift_q8 = int(int64_t{image_.height} * step_q8_.y >> 20);
  const int rounding_q8 = drift_q8 + (step_q8_.x + step_q8_.y) / kOneQ8 + 2 * kOneQ8;
  // With both steps 16384, a height of 449 and a node moved by 512, this is 512 + 647 = 1159,
  // rounded up to 5 and then to 6.
  return AlignUp(DivideRoundingUp(shift_q8 + rounding_q8, kOneQ8), 2);
}

WarpGrid::CellPosition WarpGrid::Locate(int pixel, int cells_per_pixel_q20, int node_count) {
  const int64_t position = int64_t{pixel} * cells_per_pixel_q20;
  // The bound keeps cell + 2 within the grid: with 13 nodes, pixel 640 at a pace of 16384 lies in
  // cell 10 and reads node 12.
  return {int(std::min<int64_t>(position >> 20, node_count - 3)), int(position >> 12 & 255)};
}

WarpGrid::Run WarpGrid::RunFrom(int x, int y) const {
  const PlaneView<FbPoint> grid = nodes();
  const int64_t pace = cells_per_pixel_q20_.x;
  const CellPosition column = Locate(x, cells_per_pixel_q20_.x, grid.width);
  const CellPosition row = Locate(y, cells_per_pixel_q20_.y, grid.height);
  const FbPoint* upper = &grid.At(column.cell + 1, row.cell + 1);
  const FbPoint* lower = &grid.At(column.cell + 1, row.cell + 2);
  const FbPoint left = Linear(upper[0], lower[0], row.fraction_q8);
  const FbPoint right = Linear(upper[1], lower[1], row.fraction_q8);
  // At x = 100 and a pace of 16384 the rest is 458752, a run of 28 pixels; pixel 128 opens the
  // next cell.
  const int rest_of_cell_q20 = (1 << 20) - int(x * pace & 0xfffff);
  const auto at_rest = [&](const FbPoint* node, int column_offset, int row_offset) {
    return node[column_offset] == FbPoint{(column.cell + column_offset) * step_q8_.x,
                                          (row.cell + row_offset) * step_q8_.y};
  };
  const bool still = target_ == image_ && at_rest(upper, 0, 0) && at_rest(upper, 1, 0) &&
                     at_rest(lower, 0, 1) && at_rest(lower, 1, 1);
  return {Linear(left, right, column.fraction_q8),
          {int((right.x - left.x) * pace >> 20), int((right.y - left.y) * pace >> 20)},
          DivideRoundingUp(rest_of_cell_q20, cells_per_pixel_q20_.x),
          still};
}

FbPoint WarpGrid::CubicSource(int x, int y, Order order) const {
  const PlaneView<FbPoint> grid = nodes();
  const CellPosition column = Locate(x, cells_per_pixel_q20_.x, grid.width);
  const CellPosition row = Locate(y, cells_per_pixel_q20_.y, grid.height);
  // Cubic drops fractions, so the two orders can differ slightly.
  const bool vertical = order == Order::kVerticalFirst;
  FbPoint lines[4];
  for (int line = 0; line < 4; ++line) {
    FbPoint along[4];
    for (int k = 0; k < 4; ++k) {
      // In the last cell the fourth node would lie outside the grid, hence ClampedAt.
      along[k] =
          grid.ClampedAt(column.cell + (vertical ? line : k), row.cell + (vertical ? k : line));
    }
    lines[line] = Cubic(along, (vertical ? row : column).fraction_q8);
  }
  return Cubic(lines, (vertical ? column : row).fraction_q8);
}

}  // namespace vxcam::beauty
