// Fixed-point similarities. Products are wide because a collapsed shape has a huge inverse.
#include "engines/face/landmarks/similarity.h"

namespace vxcam::face::landmarks {
namespace {

constexpr int64_t MulQ10(int64_t factor, int64_t value) { return (factor * value) >> 10; }

}  // namespace

Point Similarity::Apply(Point p) const {
  return BoundedPoint(MulQ10(a, p.x) - MulQ10(b, p.y), MulQ10(a, p.y) + MulQ10(b, p.x));
}

Point Similarity::Undo(Point p) const {
  const int64_t norm = Square<int64_t>(a) + Square<int64_t>(b);
  // The norm is Q20, so 2^30 over it is the inverse squared length in Q10. For a = 2048 and b = 0
  // it is 256, a quarter; times a, that halves the point.
  const int64_t inverse = norm ? (1 << 30) / norm : 0;
  const int64_t x = MulQ10(inverse, p.x), y = MulQ10(inverse, p.y);
  return BoundedPoint(MulQ10(a, x) + MulQ10(b, y), MulQ10(a, y) - MulQ10(b, x));
}

Alignment FfdAlignSimilarity(std::span<const Point> points, std::span<const Point> reference) {
  const auto product = [](int32_t q16, int32_t q10) {
    // Q6 times Q6 is Q12, cut to Q10. The norm counts whole pixels, so the quotients returned are
    // Q10 too.
    return (int64_t{q16 >> 10} * (q10 >> 4)) >> 2;
  };
  const Point centroid = Centroid(points);
  int64_t dot = 0, cross = 0, norm = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    // Offsets from the centroid sum to about zero, so the reference's own position cancels out of
    // both sums.
    const Point p = points[i] - centroid, r = reference[i];
    const Point pixels = WholePixels(p);
    norm += Square<int64_t>(pixels.x) + Square<int64_t>(pixels.y);
    dot += product(r.x, p.x) + product(r.y, p.y);
    cross += product(r.y, p.x) - product(r.x, p.y);
  }
  if (norm == 0) norm = 1;
  return {{int32_t(dot / norm), int32_t(cross / norm)}, centroid};
}

}  // namespace vxcam::face::landmarks
