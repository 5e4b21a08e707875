// Relating a burst's transform grids, of any number of cells, to the output.
#include "engines/common/numeric.h"
#include "engines/superphoto/runtime/transform.h"
#include "vxcam/superphoto_warp.h"

using namespace vxcam;
using namespace vxcam::superphoto;

namespace {

// A grid is one flat array with the cells packed end to end, so cell 2 starts at float 18.
constexpr int kCellFloats = 9;

Transform LoadCell(const float* grid, int cell) {
  Transform transform;
  std::copy_n(grid + cell * kCellFloats, kCellFloats, transform.m);
  return transform;
}

void StoreCell(const Transform& transform, float* grid, int cell) {
  std::copy_n(transform.m, kCellFloats, grid + cell * kCellFloats);
}

// One side of the image, with the cells that lie along it.
struct Side {
  int axis;      // the coordinate that is constant along it: 0 for x, 1 for y
  int position;  // that coordinate
  int length;
  int first_cell;
  // 1 along a row of cells, or the number of columns when going down the image.
  int cell_step;
  int cells;
};

// The innermost place to which a cell maps an end of its stretch of the side. innermost(a, b)
// chooses between two.
template <typename Choose>
int MappedSide(const float* grid, const Side& side, Choose innermost) {
  // A length of 100 in 3 cells gives stretches of 0 to 32, 33 to 66 and 67 to 100, so the last one
  // ends a pixel past the side. The product is 64 bits wide to avoid overflow.
  const auto stretch_start = [&](int i) { return i * (side.length + int64_t{1}) / side.cells; };
  // Starting from the side itself means that the result can move inwards but never outwards.
  int bound = side.position;
  for (int i = 0; i < side.cells; ++i) {
    const Transform m = LoadCell(grid, side.first_cell + i * side.cell_step);
    // The part that stays constant along the side. The rest is linear, so the extremes lie at the
    // ends of a stretch and only those two are mapped.
    const float origin = m(side.axis, 2) + float(side.position) * m(side.axis, side.axis);
    for (const int64_t along : {stretch_start(i), stretch_start(i + 1) - 1}) {
      const float mapped = origin + float(along) * m(side.axis, 1 - side.axis);
      bound = innermost(bound, SaturateCast(double{mapped} + 0.5));
    }
  }
  return bound;
}

}  // namespace

// Both grids are rewritten in place, so a second call would apply the crop twice. Bad sizes or a
// bad reference index leave them as they were.
void vdMapFrameGridsToOutput(float* const* fromFrameGrids, float* const* toFrameGrids,
                             int cellColumns, int cellRows, int x0, int x1, int y0, int y1,
                             int outputWidth, int outputHeight, int frames, int reference) {
  if (outputWidth < 1 || outputHeight < 1 || x1 < x0 || y1 < y0) return;
  if (reference < 0 || reference >= frames) return;
  // The rectangle includes x1 and y1. One of 1000 x 750 for an output of 500 x 500 gives ratios of
  // 2 and 1.5; the smaller is taken so that the output stays inside. The crop starts at the top
  // left, so the surplus is lost at the right or bottom.
  const float scale =
      float(std::min((x1 + 1.0 - x0) / outputWidth, (y1 + 1.0 - y0) / outputHeight));
  const float inverse = 1 / scale;
  const float left = float(x0), top = float(y0);
  const Transform to_reference = {scale, 0, left, 0, scale, top, 0, 0, 1};
  // The exact reverse of the mapping above: subtract the corner, then divide by the scale.
  const Transform to_output = {inverse, 0, -(left * inverse), 0, inverse, -(top * inverse), 0,
                               0,       1};

  for (int frame = 0; frame < frames; ++frame) {
    float* to_frame = toFrameGrids[frame];
    float* from_frame = fromFrameGrids[frame];
    // The reference's own cells are overwritten without being read, so they need not be filled in.
    const bool moved = frame != reference;
    for (int cell = 0; cell < cellColumns * cellRows; ++cell) {
      // The right-hand factor acts first: output to reference, then reference to frame. The line
      // below chains the opposite way, so the factors swap.
      StoreCell(moved ? LoadCell(to_frame, cell) * to_reference : to_reference, to_frame, cell);
      StoreCell(moved ? to_output * LoadCell(from_frame, cell) : to_output, from_frame, cell);
    }
  }
}

// The four bounds are read as well as written and can only tighten. Give them a starting
// rectangle, then call this for each frame.
int vdUpdateCommonValidRect(const float* grid, int cellColumns, int cellRows, int width, int height,
                            int* left, int* right, int* top, int* bottom, float tolerance) {
  if (cellColumns < 1 || cellRows < 1 || width < 1 || height < 1) return 0;
  const auto column = [&](int x, int cell) {
    // Down a column the step is a whole row of cells: with 4 columns and 3 rows, the right side
    // visits cells 3, 7 and 11.
    return Side{0, x, height, cell, cellColumns, cellRows};
  };
  const auto row = [&](int y, int cell) {
    return Side{1, y, width, cell * cellColumns, 1, cellColumns};
  };
  // Inwards is towards larger values for the left and top, hence max, and towards smaller ones for
  // the right and bottom, hence min.
  const int x0 = MappedSide(grid, column(0, 0), std::ranges::max);
  const int y0 = MappedSide(grid, row(0, 0), std::ranges::max);
  const int x1 = MappedSide(grid, column(width - 1, cellColumns - 1), std::ranges::min);
  const int y1 = MappedSide(grid, row(height - 1, cellRows - 1), std::ranges::min);

  const float margin = tolerance * 0.5f;
  const auto too_narrow = [&](int first, int last, int extent) {
    // Half the tolerance applies at each end. With 0.25 and a width of 1000, a left bound above
    // 125 or a right bound below 875 turns the frame down.
    return float(first) > float(extent) * margin || float(last) < float(extent) * (1 - margin);
  };
  // Tested before any bound is written, so a frame that is turned down does not shrink the common
  // rectangle.
  if (too_narrow(x0, x1, width) || too_narrow(y0, y1, height)) return 0;

  *left = std::max(*left, x0);
  *top = std::max(*top, y0);
  *right = std::min(*right, x1);
  *bottom = std::min(*bottom, y1);
  return 1;
}
