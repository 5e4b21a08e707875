// The coverage span that the affine warps share.
#include "engines/superphoto/warp/coverage.h"

#include "engines/common/numeric.h"

namespace vxcam::superphoto::inline warp {
namespace {

// Empty because its last column comes before its first.
constexpr Range kNoSpan = {0, -1};

// Tests the first two rows alone, as the third is not used by an affine warp.
bool IsFiniteAffine(const Transform& transform) {
  return std::all_of(transform.m, transform.m + 6, [](float m) { return std::isfinite(m); });
}

// Columns per row.
float Slope(Position a, Position b) { return a.y == b.y ? 0 : (a.x - b.x) / (a.y - b.y); }

}  // namespace

SourceWalk::SourceWalk(SourceLine line, Range span)
    : x(line.At(span.first).x), y(line.At(span.first).y) {
  // A single pixel needs no step, and dividing by the span's length would be 0 / 0. Otherwise the
  // step comes from both ends, so the walk arrives at the line's own end position up to rounding.
  if (span.first == span.last) return;
  const Position end = line.At(span.last);
  step_x = (end.x - x) / (span.last - span.first);
  step_y = (end.y - y) / (span.last - span.first);
}

Coverage::Coverage(const Transform& to_destination, int width, int height) {
  const Transform& m = to_destination;
  // The corners are pixel centres, hence width - 1 and height - 1. The map is affine, so the far
  // corners follow by adding the images of the two sides to the origin.
  const Position across = {(float(width) - 1) * m[0], (float(width) - 1) * m[3]};
  const Position down = {(float(height) - 1) * m[1], (float(height) - 1) * m[4]};
  top_left_ = {m[2], m[5]};
  top_right_ = {top_left_.x + across.x, top_left_.y + across.y};
  bottom_left_ = {top_left_.x + down.x, top_left_.y + down.y};
  bottom_right_ = {top_right_.x + down.x, top_right_.y + down.y};

  left_ = {bottom_left_, Slope(top_left_, bottom_left_)};
  right_ = {bottom_right_, Slope(top_right_, bottom_right_)};
  top_ = {top_left_, Slope(top_right_, top_left_)};
  bottom_ = {bottom_left_, Slope(bottom_right_, bottom_left_)};
}

bool Coverage::upright() const {
  // The strict comparisons in y also turn away an image of a single row, whose top and bottom
  // coincide, and any NaN.
  return top_left_.y < bottom_left_.y && top_right_.y < bottom_right_.y &&
         top_left_.x <= top_right_.x && bottom_left_.x <= bottom_right_.x;
}

Range Coverage::Span(int y, Range columns) const {
  const float row = float(y);
  // A horizontal edge has no crossing, so it is settled by row. The bottom one excludes its own
  // row: under the identity, a height of 100 gives row 99 no span.
  if (top_left_.y == top_right_.y && row < top_left_.y) return kNoSpan;
  if (bottom_left_.y == bottom_right_.y && row >= bottom_left_.y) return kNoSpan;

  float low = left_.Crossing(row);
  float high = right_.Crossing(row);
  // A tilted top or bottom edge cuts the row from one side, depending on which corner is lower. If
  // the top left corner is lower than the top right, the inside begins to the right of the top
  // edge.
  if (top_left_.y > top_right_.y) low = std::max(low, top_.Crossing(row));
  if (top_left_.y < top_right_.y) high = std::min(high, top_.Crossing(row));
  if (bottom_left_.y > bottom_right_.y) high = std::min(high, bottom_.Crossing(row));
  if (bottom_left_.y < bottom_right_.y) low = std::max(low, bottom_.Crossing(row));
  // Rounds inwards to whole columns: 3.2 to 9.7 becomes 4 to 9. When the edges leave nothing, the
  // range comes out reversed and so empty.
  return {std::max(SaturateCast(std::ceil(low)), columns.first),
          std::min(SaturateCast(std::floor(high)), columns.last)};
}

Range TrimOnce(Range span, SourceLine line, Position source_end) {
  const Position last = line.At(span.last);
  const bool starts_below = line.At(span.first).y >= source_end.y;
  const bool ends_below = last.y >= source_end.y;
  if (starts_below && ends_below) return kNoSpan;
  // The flags count as 0 or 1, so the end can lose two pixels. Under the identity with width 100,
  // a span of 0 to 99 ends at 98. A short span may become empty, which ForEachSpan checks.
  return {span.first + starts_below, span.last - ends_below - (last.x >= source_end.x)};
}

Range TrimUntilInside(Range span, SourceLine line, Position source_end) {
  constexpr int kMaxCorrections = 8;
  for (int corrections = 0; corrections <= kMaxCorrections; ++corrections) {
    const Position last = line.At(span.last);
    // Unlike in TrimOnce, a position exactly on the last row stays; one on the last column is
    // still dropped.
    const bool starts_below = line.At(span.first).y > source_end.y;
    const bool ends_below = last.y > source_end.y;
    const bool ends_beyond = last.x >= source_end.x;
    if (!starts_below && !ends_below && !ends_beyond) return span;
    if (starts_below && ends_below) break;
    span = {span.first + starts_below, span.last - ends_below - ends_beyond};
  }
  return kNoSpan;
}

int AffineWarp::ForEachSpan(FunctionRef<void(int, Range, SourceWalk)> write) const {
  const Coverage coverage(to_destination, destination.width, destination.height);
  // Both matrices are checked before the first row, so a result of -1 means that nothing was
  // written.
  if (!IsFiniteAffine(to_source) || !IsFiniteAffine(to_destination) || !coverage.upright())
    return -1;
  if (IsEmpty(source)) return 0;

  const Position source_end = {float(source.width - 1), float(source.height - 1)};
  for (int y = area.y; y < Bottom(area); ++y) {
    const SourceLine line(to_source, y);
    Range span = coverage.Span(y, {area.x, Right(area) - 1});
    // The trim evaluates both ends and the walk needs a first pixel, so emptiness is tested before
    // each of them.
    if (!span.empty()) span = trim(span, line, source_end);
    if (!span.empty()) write(y, span, SourceWalk(line, span));
  }
  return 0;
}

}  // namespace vxcam::superphoto::inline warp
