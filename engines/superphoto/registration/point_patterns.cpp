// Rings, grids, scatters and lines of points.
#include "engines/superphoto/registration/point_patterns.h"

namespace vxcam::superphoto {
namespace {

// `count` whole positions from one end to the other.
struct Ticks {
  float operator[](int index) const {
    // Both ends are reached: 0 to 70 in 8 ticks gives steps of 10, from 0 up to 70. The count has
    // to be at least 2, as it is reduced by one and divided by.
    const float step = (float(last) - float(first)) * (1 / float(count - 1));
    // The half turns the cut into rounding for positions of zero or more, so a product that lands
    // just under a whole number still gives that pixel.
    return std::trunc(float(first) + 0.5f + float(index) * step);
  }

  int first;
  int last;
  int count;
};

ImagePoint* WriteLattice(Ticks columns, Ticks rows, ImagePoint* out) {
  for (int column = 0; column < columns.count; ++column) {
    for (int row = 0; row < rows.count; ++row) *out++ = {columns[column], rows[row]};
  }
  return out;
}

// first ... last without a tenth at each end.
struct InnerSpan {
  InnerSpan(int first, int last) {
    // For 0 to 99 the extent is 100 pixels and the margin 10, so the start is 10 and the length 99
    // - 10 - 10 = 79.
    const float margin = (float(last) - float(first) + 1) * 0.1f;
    start = float(first) + margin;
    length = float(last) - margin - start;
  }

  float Draw() const {
    // The divisor is held at 1 or more because a narrow rectangle can leave no length. With start
    // 10 and length 79 the offsets run from 0 to 78.
    return std::trunc(float(lrand48() % std::max(SaturateCast(length), 1)) + start);
  }

  float start;
  float length;
};

}  // namespace

int vdSelectRingPoints(_VDRect outer, _VDRect inner, PointList<ImagePoint>& points) {
  constexpr int kAlong = 20, kAcross = 8;
  const Ticks side_rows{outer.y0, outer.y1, kAlong};
  const Ticks middle_columns{inner.x0, inner.x1, kAlong};
  ImagePoint* out = points.data();
  // The side strips span the full outer height and the middle ones fill in above and below the
  // inner rectangle. Each strip writes 20 times 8 points. Neighbouring strips share a border
  // column, so the count is of points written, not of distinct ones.
  out = WriteLattice({outer.x0, inner.x0, kAcross}, side_rows, out);
  out = WriteLattice(middle_columns, {outer.y0, inner.y0, kAcross}, out);
  out = WriteLattice(middle_columns, {inner.y1, outer.y1, kAcross}, out);
  out = WriteLattice({inner.x1, outer.x1, kAcross}, side_rows, out);
  return int(out - points.data());
}

int vdSelectRandomPoints(_VDRect rect, PointList<ImagePoint>& points, int kept, int wanted) {
  const InnerSpan across(rect.x0, rect.x1), down(rect.y0, rect.y1);
  // Points already kept are left alone, and a kept count above the wanted one is returned without
  // drawing. Braces evaluate from left to right, so x takes its random number before y.
  int count = std::clamp(kept, 0, kMaxPoints);
  while (count < std::min(wanted, kMaxPoints)) points[count++] = {across.Draw(), down.Draw()};
  return count;
}

int vdSelectGridPoints(_VDRect rect, PointList<ImagePoint>& points) {
  constexpr int kSide = 15;
  constexpr float kStepShare = 1.0f / (kSide - 1);
  const InnerSpan across(rect.x0, rect.x1), down(rect.y0, rect.y1);
  // The half is added once, before the loop, and carried along by the running sum, so that each
  // cut below rounds to the nearest pixel.
  float x = across.start + 0.5f;
  for (int column = 0; column < kSide; ++column, x += across.length * kStepShare) {
    float y = down.start + 0.5f;
    for (int row = 0; row < kSide; ++row, y += down.length * kStepShare) {
      points[column * kSide + row] = {std::trunc(x), std::trunc(y)};
    }
  }
  return kSide * kSide;
}

void vdSamplePointsOnSegment(ImagePoint first, ImagePoint last, PointList<ImagePoint>& points) {
  // A full list of 1000 points has 999 gaps. The sums run in double precision to keep the error of
  // so many additions small.
  constexpr double kStepShare = 1.0 / (kMaxPoints - 1);
  double x = first.x, y = first.y;
  for (ImagePoint& point : points) {
    point = {float(x), float(y)};
    x += (double(last.x) - first.x) * kStepShare;
    y += (double(last.y) - first.y) * kStepShare;
  }
}

void vdSamplePointsOnSegmentInt(std::array<int, 2> first, std::array<int, 2> last,
                                PointList<ImagePoint>& points) {
  vdSamplePointsOnSegment({float(first[0]), float(first[1])}, {float(last[0]), float(last[1])},
                          points);
}

}  // namespace vxcam::superphoto
