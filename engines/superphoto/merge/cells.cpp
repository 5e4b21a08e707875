// The spans of the cells, and which cell stores the pixels where two of them overlap.
#include "engines/superphoto/merge/cells.h"

namespace vxcam::superphoto::inline merge {
namespace {

using Spans = std::array<Range, kGridSide>;

constexpr Range Interior(Range range) { return {range.first + 1, range.last - 1}; }

// Integer division leaves neither gaps nor overlaps: 10 pixels are cut into 0-1, 2-4, 5-6 and 7-9.
// Ranges include both ends, and one whose end lies before its start is empty.
constexpr Range Quarter(int index, int size) {
  return {index * size / kGridSide, (index + 1) * size / kGridSide - 1};
}

// An end that lies farther outside than a cell can reach acts like one that lies just so far.
constexpr Range Near(int first, int last, int size) {
  return {std::clamp(first, -2, size + 1), std::clamp(last, -2, size + 1)};
}

Spans QuartersWithin(Range inner, int size) {
  Spans spans;
  for (int i = 0; i < kGridSide; ++i) spans[i] = Overlap(Quarter(i, size), inner);
  return spans;
}

Spans StartingEven(Spans spans) {
  for (Range& span : spans) span.first &= ~1;
  return spans;
}

// Where spans overlap the later one has the pixel.
Extent Share(const Spans& spans, int index, Range writable) {
  const Range span = spans[index];
  // Pairs that start on an even column can reach one pixel past the span. Of 10 columns the spans
  // become 0-1, 2-4, 4-6 and 6-9, and the cells own 0-1, 2-3, 4-5 and 6-9.
  Range owned = Overlap({span.first, span.empty() ? span.last : span.last + 1}, writable);
  for (int later = index + 1; later < kGridSide; ++later) {
    if (!spans[later].empty()) owned.last = std::min(owned.last, spans[later].first - 1);
  }
  return {span, owned};
}

}  // namespace

CellLayout::CellLayout(int width, int height, _VDRect rect, bool clipped)
    : width_(width),
      height_(height),
      inner_columns_(clipped ? Near(rect.x0, rect.x1, width) : Range{-1, width}),
      inner_rows_(clipped ? Near(rect.y0, rect.y1, height) : Range{-1, height}) {}

CellLayout::Spans CellLayout::ColumnSpans() const {
  Spans spans = StartingEven(QuartersWithin(inner_columns_, width_));
  // Pairs from an even start would run past an even last column. Of 9 columns the last span, 6-8,
  // becomes 5-8, with pairs 5-6 and 7-8.
  if (spans.back().last % 2 == 0) --spans.back().first;
  return spans;
}

Area CellLayout::PlaneCell(int cell) const {
  // The border pass takes the rectangle's own edge too.
  const Range columns = Overlap(Interior(inner_columns_), {0, width_ - 1});
  const Range rows = Overlap(Interior(inner_rows_), {0, height_ - 1});
  return {cell, Share(ColumnSpans(), cell % kGridSide, columns),
          Share(QuartersWithin(inner_rows_, height_), cell / kGridSide, rows)};
}

Area CellLayout::MosaicCell(int cell) const {
  const Spans rows = StartingEven(QuartersWithin(inner_rows_, height_));
  // Evened once more, since ColumnSpans may have moved the last start to an odd column, where the
  // quads would begin with the wrong colour. Of 9 columns the last cell then owns 4-8 and the
  // third one nothing.
  return {cell, Share(StartingEven(ColumnSpans()), cell % kGridSide, {0, width_ - 1}),
          Share(rows, cell / kGridSide, {0, height_ - 1})};
}

std::array<Area, 4> CellLayout::BorderStrips(int cell) const {
  // Strips stay within the cell's plain quarter, so those of different cells never meet. Two
  // strips of one cell do share the pixels in a corner of the rectangle.
  const auto [x0, x1] = Quarter(cell % kGridSide, width_);
  const auto [y0, y1] = Quarter(cell / kGridSide, height_);
  return {AreaOf(cell, {x0, y0, x1, std::min(y1, inner_rows_.first)}),
          AreaOf(cell, {x0, std::max(y0, inner_rows_.last), x1, y1}),
          AreaOf(cell, {x0, y0, std::min(x1, inner_columns_.first), y1}),
          AreaOf(cell, {std::max(x0, inner_columns_.last), y0, x1, y1})};
}

void ForEachCell(int threads, FunctionRef<void(int)> merge) {
  vdRunParallel(std::max(threads, 1), [&](Part part) {
    // With three parts, the middle one takes cells 5 to 9.
    const Range cells = vdSplitBands16(part);
    for (int cell = cells.first; cell <= cells.last; ++cell) merge(cell);
  });
}

}  // namespace vxcam::superphoto::inline merge
