// The largest rectangle of a given aspect that two frames on the canvas have in common.
#include "engines/common/numeric.h"
#include "vxcam/superphoto_canvas.h"

using namespace vxcam;

namespace {

// Projects the corners of two frames onto the canvas and derives whole-pixel rectangles from them.
// A Quad holds the projected corners and hands out its sides as Edge lines, on which both the
// containment test and the search rest. vdFindCommonCropRect gets one candidate from
// AnchoredSearch and another from InnerBox, trims the latter to frame A's aspect with
// vdCropRectToAspect, and stores the wider. vdGetCanvasBoundingBox uses the same quads for the box
// around both frames.
struct Point {
  float x;
  float y;
};

// The line through two corners. Where it has no single crossing, its left end stands in.
class Edge {
 public:
  // The ends are sorted by x; with equal x, `a` stays the start, so RowAt() on an upright edge
  // gives the row of `a`.
  Edge(Point a, Point b) : start_(b.x < a.x ? b : a), end_(b.x < a.x ? a : b) {}

  // Rows beyond the two ends extend the line. From (0, 0) to (10, 20), row 10 gives column 5 and
  // row 40 gives column 20.
  int ColumnAt(int row) const {
    if (!slanted()) return SaturateCast(start_.x);
    return SaturateCast(start_.x +
                        (float(row) - start_.y) / (end_.y - start_.y) * (end_.x - start_.x));
  }

  int RowAt(int column) const {
    if (!slanted()) return SaturateCast(start_.y);
    return SaturateCast(start_.y +
                        (float(column) - start_.x) * ((end_.y - start_.y) / (end_.x - start_.x)));
  }

 private:
  // Guards both divisions: ColumnAt() divides by the difference in y, RowAt() by that in x.
  bool slanted() const { return start_.x != end_.x && start_.y != end_.y; }

  Point start_;
  Point end_;
};

// A frame's outer corners on the canvas.
struct Quad {
  Quad(const float* to_canvas, int width, int height) {
    vdProjectPoint(to_canvas, 0, 0, &top_left.x, &top_left.y);
    vdProjectPoint(to_canvas, 0, height, &bottom_left.x, &bottom_left.y);
    vdProjectPoint(to_canvas, width, 0, &top_right.x, &top_right.y);
    vdProjectPoint(to_canvas, width, height, &bottom_right.x, &bottom_right.y);
  }

  Edge bottom() const { return {bottom_left, bottom_right}; }

  // The left and top edges belong to it; the others do not.
  bool Contains(int x, float y) const {
    const int row = SaturateCast(y);
    return Edge(top_left, bottom_left).ColumnAt(row) <= x &&
           x < Edge(top_right, bottom_right).ColumnAt(row) &&
           float(Edge(top_left, top_right).RowAt(x)) <= y && y < float(bottom().RowAt(x));
  }

  Point top_left, bottom_left, top_right, bottom_right;
};

struct Box {
  // The difference of two ints may need 33 bits.
  int64_t width() const { return int64_t{x1} - x0; }

  void Store(int* left, int* right, int* top, int* bottom) const {
    *left = x0;
    *right = x1;
    *top = y0;
    *bottom = y1;
  }

  // Filled by position: both columns first, then both rows.
  int x0, x1, y0, y1;
};

Box Truncated(float x0, float x1, float y0, float y1) {
  return {SaturateCast(x0), SaturateCast(x1), SaturateCast(y0), SaturateCast(y1)};
}

Box BoundingBox(const Quad& a, const Quad& b) {
  // Starting values for the running minimum and maximum, beyond which corners do not register:
  // `low` cannot end above 9999999, nor `high` below -9999999.
  constexpr float kFar = 9999999;
  Point low = {kFar, kFar}, high = {-kFar, -kFar};
  for (const Quad& quad : {a, b}) {
    for (const Point p : {quad.top_left, quad.bottom_left, quad.top_right, quad.bottom_right}) {
      low = {std::min(low.x, p.x), std::min(low.y, p.y)};
      high = {std::max(high.x, p.x), std::max(high.y, p.y)};
    }
  }
  return Truncated(low.x, high.x, low.y, high.y);
}

// What lies between the corners of both frames, and within 0 ... width and 0 ... height.
Box InnerBox(const Quad& a, const Quad& b, int width, int height) {
  // Each side moves in to its innermost corner: left corners at 3 and 7 give 7. Where the frames
  // do not overlap, the ends come out crossed.
  return Truncated(
      std::max({0.f, a.top_left.x, a.bottom_left.x, b.top_left.x, b.bottom_left.x}),
      std::min({float(width), a.top_right.x, a.bottom_right.x, b.top_right.x, b.bottom_right.x}),
      std::max({0.f, a.top_left.y, a.top_right.y, b.top_left.y, b.top_right.y}),
      std::min(
          {float(height), a.bottom_left.y, a.bottom_right.y, b.bottom_left.y, b.bottom_right.y}));
}

// Tries every rectangle that rests one bottom corner on a frame's bottom edge.
class AnchoredSearch {
 public:
  AnchoredSearch(const Quad& a, const Quad& b, float aspect)
      : a_(a), b_(b), range_(BoundingBox(a, b)), height_per_width_(1 / aspect) {}

  Box Run() {
    // Goes upward from the lowest row. The 64-bit counter can step below the smallest int, so the
    // loop ends even when y0 is that value.
    for (int64_t row = range_.y1; row >= range_.y0; --row) {
      TryAnchor(a_.bottom().ColumnAt(int(row)), int(row), b_);
      TryAnchor(b_.bottom().ColumnAt(int(row)), int(row), a_);
    }
    return best_;
  }

 private:
  bool InBoth(int x, float y) const { return a_.Contains(x, y) && b_.Contains(x, y); }

  void TryAnchor(int anchor, int row, const Quad& other) {
    const float bottom = float(row);
    // The anchor sits on its own frame's bottom line, which Contains() may shut out, so the other
    // frame alone is asked.
    if (!other.Contains(anchor, bottom)) return;
    // The rectangle extends toward the side on which A's bottom edge falls away.
    const bool rightward = a_.bottom_left.y < a_.bottom_right.y;
    const int64_t widest = rightward ? int64_t{range_.x1} - anchor : int64_t{anchor} - range_.x0;
    // Widths run from large to small, so the first that fits is the best for this anchor.
    for (int64_t width = widest; width > 0; --width) {
      const float height = float(width) * height_per_width_;
      // Heights fall with the widths, so nothing further can win. At aspect 2, width 400 gives
      // height 200 and must beat a best of less than 200. The negated test also stops on NaN.
      if (!(height > best_height_)) return;
      const int x = int(rightward ? anchor + width : anchor - width);
      const float top = bottom - height;
      if (InBoth(x, bottom) && InBoth(x, top) && InBoth(anchor, top)) {
        best_ = {std::min(x, anchor), std::max(x, anchor), SaturateCast(top), row};
        best_height_ = height;
      }
    }
  }

  const Quad a_;
  const Quad b_;
  const Box range_;
  const float height_per_width_;
  // Stays empty, with width 0, when no anchor fits.
  Box best_ = {};
  float best_height_ = 0;
};

// The odd pixel goes at `first`.
void ShrinkTo(float length, int& first, int& end) {
  // An excess of 21 moves `first` by 11 and `end` by 10.
  const int excess = WrapSub(WrapSub(end, first), SaturateCast(length + 0.5));
  first = WrapAdd(first, excess / 2 + (excess & 1));
  end = WrapSub(end, excess / 2);
}

}  // namespace

void vdGetCanvasBoundingBox(const float a[9], const float b[9], int widthA, int heightA, int widthB,
                            int heightB, int* x0, int* x1, int* y0, int* y1) {
  BoundingBox({a, widthA, heightA}, {b, widthB, heightB}).Store(x0, x1, y0, y1);
}

void vdCropRectToAspect(int width, int height, int* x0, int* x1, int* y0, int* y1) {
  const float aspect = float(width) / float(height);
  // Both sizes are taken before trimming, so one side at most is cut. For aspect 2, a 1000 x 400
  // box loses 100 columns at either end. A 0 x 0 box gives NaN, fails both tests and stays as it
  // is.
  const float box_width = float(WrapSub(*x1, *x0)), box_height = float(WrapSub(*y1, *y0));
  if (aspect < box_width / box_height) ShrinkTo(box_height * aspect, *x0, *x1);
  if (aspect > box_width / box_height) ShrinkTo(box_width / aspect, *y0, *y1);
}

void vdFindCommonCropRect(const float a[9], const float b[9], int widthA, int heightA, int widthB,
                          int heightB, int* x0, int* x1, int* y0, int* y1) {
  const Quad quad_a(a, widthA, heightA), quad_b(b, widthB, heightB);
  const Box anchored = AnchoredSearch(quad_a, quad_b, float(widthA) / float(heightA)).Run();
  Box inner = InnerBox(quad_a, quad_b, std::min(widthA, widthB), std::min(heightA, heightB));
  // Trimmed before the comparison, so that width alone can rank two boxes of one aspect. On a tie
  // the inner box is kept.
  vdCropRectToAspect(widthA, heightA, &inner.x0, &inner.x1, &inner.y0, &inner.y1);
  (anchored.width() > inner.width() ? anchored : inner).Store(x0, x1, y0, y1);
}
