// Cuts the output into the 4 x 4 cells that each have their own transforms.
#pragma once

#include <array>

#include "engines/superphoto/merge/job.h"
#include "engines/superphoto/runtime/parallel.h"

namespace vxcam::superphoto::inline merge {

constexpr Range Overlap(Range a, Range b) {
  return {std::max(a.first, b.first), std::min(a.last, b.last)};
}

// One direction of an area. Positions are stepped from one end of `span` to the other. Spans of
// neighbouring cells overlap, so only `owned` is stored: no pixel has two writers.
struct Extent {
  Range span;
  Range owned;
};

struct Area {
  int cell;
  Extent columns;
  Extent rows;
};

// All of `rect`, with the transforms of `cell`.
constexpr Area AreaOf(int cell, _VDRect rect) {
  const Range columns = {rect.x0, rect.x1};
  const Range rows = {rect.y0, rect.y1};
  return {cell, {columns, columns}, {rows, rows}};
}

class CellLayout {
 public:
  template <typename Sample>
  explicit CellLayout(const WarpMergeJobOf<Sample>& job)
      : CellLayout(job.planes.output.width, job.planes.output.height, job.rect,
                   job.cell_grid == CellGrid::kClipped) {}

  // Starts on an even column, or so that pairs end on the last one.
  Area PlaneCell(int cell) const;

  // Starts on an even column and row.
  Area MosaicCell(int cell) const;

  // What PlaneCell leaves to the border pass, in the order of merging. Strips may be empty, and
  // all are unless the cells are clipped.
  std::array<Area, 4> BorderStrips(int cell) const;

 private:
  using Spans = std::array<Range, kGridSide>;

  CellLayout(int width, int height, _VDRect rect, bool clipped);

  Spans ColumnSpans() const;

  int width_;
  int height_;
  Range inner_columns_;
  Range inner_rows_;
};

// The part's run of cells. Beyond sixteen parts some are empty.
constexpr Range vdSplitBands16(Part part) {
  return {kGridCells * part.index / part.count, kGridCells * (part.index + 1) / part.count - 1};
}

// Calls merge(cell) once for each cell, on the engine's threads.
void ForEachCell(int threads, FunctionRef<void(int)> merge);

}  // namespace vxcam::superphoto::inline merge
