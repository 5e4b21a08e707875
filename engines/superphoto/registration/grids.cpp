// Operations on whole grids of cell transforms.
#include "engines/superphoto/registration/grids.h"

#include "engines/superphoto/registration/points.h"

namespace vxcam::superphoto {
namespace {

// Moves grids of cell transforms into other coordinates, and measures how much of the reference a
// warped frame still covers. Both conversions rewrite the inverse and forward grids together and
// in place, so that the two stay matched. The coverage check follows the outer edges of the border
// cells and intersects the result with the caller's rectangle, which thus narrows from call to
// call.
constexpr double kMostBorderLoss = 0.025;

int Rounded(float position) { return SaturateCast(position + 0.5); }

// The innermost places to which the cells along each border take that border.
_VDRect CoveredRect(std::span<const Transform> grid, GridShape shape, int width, int height) {
  // A cell's edge is followed this far beyond both its ends.
  const float overhang = float(width / 10);
  // With an extent and width of 640 and 8 cells, cell 0 spans 0 to 79 and is followed from -64 to
  // 143. The overhang comes from the width for rows too.
  const auto ends = [&](int cell, int cells, int extent) {
    return std::array{float(cell * (extent + 1) / cells) - overhang,
                      float((cell + 1) * (extent + 1) / cells - 1) + overhang};
  };
  const auto mapped = [&](int column, int row, float x, float y) {
    return MapPoint(grid[row * shape.columns + column], {x, y});
  };

  // Starts from the full image and only shrinks, so a border that lands outside the image costs
  // nothing.
  _VDRect covered{0, 0, width - 1, height - 1};
  for (int column = 0; column < shape.columns; ++column) {
    for (const float x : ends(column, shape.columns, width)) {
      covered.y0 = std::max(covered.y0, Rounded(mapped(column, 0, x, 0).y));
      covered.y1 = std::min(covered.y1, Rounded(mapped(column, shape.rows - 1, x, height - 1).y));
    }
  }
  for (int row = 0; row < shape.rows; ++row) {
    for (const float y : ends(row, shape.rows, height)) {
      covered.x0 = std::max(covered.x0, Rounded(mapped(0, row, 0, y).x));
      covered.x1 = std::min(covered.x1, Rounded(mapped(shape.columns - 1, row, width - 1, y).x));
    }
  }
  return covered;
}

}  // namespace

void vdScaleTransformGridsBy4(std::span<TransformGrid> inverse, std::span<TransformGrid> forward,
                              int frames, _VDRect& rect) {
  rect = {4 * rect.x0, 4 * rect.y0, 4 * rect.x1, 4 * rect.y1};
  for (const std::span grids : {inverse, forward}) {
    for (int frame = 0; frame < frames; ++frame) {
      for (Transform& cell : grids[frame]) cell = AtScale(cell, 4);
    }
  }
}

void vdMapTransformGridsToOutput(std::span<TransformGrid> inverse, std::span<TransformGrid> forward,
                                 _VDRect crop, int out_width, int out_height, int frames) {
  // The smaller ratio keeps the output inside the crop: 1600 x 1200 shown at 800 x 400 gives
  // min(2, 3) = 2, which uses only the top 800 rows.
  const float step = float(
      std::min((crop.x1 - crop.x0 + 1.0) / out_width, (crop.y1 - crop.y0 + 1.0) / out_height));
  const float zoom = 1 / step;
  const float left = float(crop.x0), top = float(crop.y0);
  const Transform to_reference{step, 0, left, 0, step, top, 0, 0, 1};
  const Transform to_output{zoom, 0, -left * zoom, 0, zoom, -top * zoom, 0, 0, 1};
  for (int frame = 0; frame < frames; ++frame) {
    for (int cell = 0; cell < kGridCells; ++cell) {
      Transform& to_frame = forward[frame][cell];
      Transform& from_frame = inverse[frame][cell];
      // The factors are passed by value, so the results may replace them. A forward transform now
      // takes an output point to the reference first, then to the frame.
      vdMultiply3x3Pair(to_frame, from_frame, to_reference, to_output, to_frame, from_frame);
    }
  }
  // Both spans therefore need room for frames + 1 grids.
  forward[frames] = UniformGrid(to_reference);
  inverse[frames] = UniformGrid(to_output);
}

bool vdCheckGridCoverage(std::span<const Transform> inverse, GridShape shape, int width, int height,
                         _VDRect& valid, float tolerance) {
  const _VDRect covered = CoveredRect(inverse, shape, width, height);
  // For a width of 1920 and a tolerance of 1 this is 48: x0 may be at most 48, and x1 at least
  // 1872.
  const int most_x = SaturateCast(kMostBorderLoss * (float(width) * tolerance));
  const int most_y = SaturateCast(kMostBorderLoss * (float(height) * tolerance));
  if (covered.x0 > most_x || covered.x1 < width - most_x) return false;
  if (covered.y0 > most_y || covered.y1 < height - most_y) return false;
  valid = {std::max(valid.x0, covered.x0), std::max(valid.y0, covered.y0),
           std::min(valid.x1, covered.x1), std::min(valid.y1, covered.y1)};
  return true;
}

}  // namespace vxcam::superphoto
