#include "engines/beauty/image/contour_circle.h"

#include <optional>

#include "engines/common/numeric.h"

namespace vxcam::beauty {
namespace {

constexpr int kScanReach = 5;
constexpr int kFollowReach = 4;
constexpr int kScanRows = 6;
constexpr int kLargestCrop = 4096;

// Points whose centre lies further off than this are a straight line.
constexpr int kFarthestCentre = 1 << 15;

// The sign of a side's edge strength.
enum Side { kFalling = -1, kRising = 1 };

std::span<const uint8_t> RowOf(ConstPlane crop, int y) { return {crop.Row(y), size_t(crop.width)}; }

// Positive where the row gets brighter to the right.
int EdgeStrength(std::span<const uint8_t> row, int column, int reach) {
  const int last = int(row.size()) - 1;
  int strength = 0;
  for (int k = 1; k <= reach; ++k) {
    strength += row[std::min(column + k, last)] - row[std::max(column - k, 0)];
  }
  return strength;
}

struct Edge {
  FbPoint at = {};
  int strength = INT32_MIN;
};

// `best`, or the first of the columns first ... end - 1 of row y that is stronger for its side.
Edge Strongest(Edge best, ConstPlane crop, int y, int first, int end, Side side, int reach) {
  for (int x = first; x < end; ++x) {
    const int strength = side * EdgeStrength(RowOf(crop, y), x, reach);
    if (strength > best.strength) best = {{x, y}, strength};
  }
  return best;
}

// The sums that the least-squares circle needs, so that no point has to be kept.
class CircleFit {
 public:
  void Add(FbPoint point) {
    const int64_t x = point.x, y = point.y, norm = x * x + y * y;
    ++count_;
    x_ += x, y_ += y;
    xx_ += x * x, xy_ += x * y, yy_ += y * y;
    x_norm_ += x * norm, y_norm_ += y * norm;
  }

  std::optional<FbPoint> Centre() const {
    if (count_ < 3) return {};
    // The two normal equations, with the points taken about their mean in 128ths of a pixel.
    const auto equation = [&](int64_t sum, int64_t with_x, int64_t with_y, int64_t with_norm) {
      const int64_t mean = 128 * sum / count_;
      return Equation{128 * with_x - mean * x_, 128 * with_y - mean * y_,
                      (128 * with_norm - mean * (xx_ + yy_)) >> 1};
    };
    const Equation p = equation(x_, xx_, xy_, x_norm_);
    const Equation q = equation(y_, xy_, yy_, y_norm_);
    const auto determinant = Cross(p.x, q.y, p.y, q.x);
    const auto x = Cross(p.right, q.y, q.right, p.y);
    const auto y = Cross(q.right, p.x, p.right, q.x);
    if (!x || !y || determinant.value_or(0) == 0) return {};
    const int64_t centre_x = *x / *determinant;
    const int64_t centre_y = *y / *determinant;
    if (std::max(std::abs(centre_x), std::abs(centre_y)) > kFarthestCentre) return {};
    return FbPoint{int(centre_x), int(centre_y)};
  }

  // The root of the mean squared distance.
  int Radius(FbPoint centre) const {
    const int64_t x = centre.x, y = centre.y;
    const int64_t squares = xx_ + yy_ - 2 * (x * x_ + y * y_) + count_ * (x * x + y * y);
    return int(FbISqrt(uint32_t(squares / count_)));
  }

 private:
  struct Equation {
    int64_t x, y, right;
  };

  // a * b - c * d, if 64 bits hold it and its negative.
  static std::optional<int64_t> Cross(int64_t a, int64_t b, int64_t c, int64_t d) {
    int64_t ab, cd, difference;
    if (__builtin_mul_overflow(a, b, &ab) || __builtin_mul_overflow(c, d, &cd) ||
        __builtin_sub_overflow(ab, cd, &difference) || difference == INT64_MIN) {
      return {};
    }
    return difference;
  }

  int64_t count_ = 0;
  int64_t x_ = 0, y_ = 0;
  int64_t xx_ = 0, xy_ = 0, yy_ = 0;
  int64_t x_norm_ = 0, y_norm_ = 0;
};

// Follows a side up (direction -1) or down until it fades to a quarter, and gives the last row.
// Each step adds its upper point to the fit, so the side's bottom point is left out.
std::optional<int> Follow(ConstPlane crop, Edge start, Side side, int direction, CircleFit* fit) {
  const int faded = side * ((side * start.strength) >> 2);
  FbPoint at = start.at;
  while (crop.Contains(0, at.y + direction)) {
    if (at.x < 1 || at.x + 2 > crop.width) return {};
    const Edge next = Strongest({}, crop, at.y + direction, at.x - 1, at.x + 2, side, kFollowReach);
    fit->Add(direction < 0 ? next.at : at);
    at = next.at;
    if (next.strength <= faded) break;
  }
  return at.y != start.at.y ? std::optional(at.y) : std::nullopt;
}

std::optional<ContourRows> TraceSide(ConstPlane crop, Edge start, Side side, CircleFit* fit) {
  const auto top = Follow(crop, start, side, -1, fit);
  const auto bottom = Follow(crop, start, side, 1, fit);
  if (!top || !bottom) return {};
  return ContourRows{*top, *bottom};
}

}  // namespace

FbStatus FbFitContourCircle(ConstPlane crop, ContourSearch search, ContourCircle* circle) {
  if (!crop || !FbRectInside(crop.bounds(), kLargestCrop, kLargestCrop)) return kFbBadArgument;
  const int first_row = std::max(search.start_row, 3) - 3;
  const int last_row = crop.height * 9 / 10;
  if (first_row > last_row) return kFbNothingDone;
  if (search.first_column == int64_t{search.last_column} + 1) return kFbFailed;
  const int first = search.first_column;
  if (first < 0 || first > search.last_column || search.last_column >= crop.width) {
    return kFbNothingDone;
  }

  const int span = search.last_column + 1 - first;
  const int row_step = std::max(crop.width / 20, 5);
  Edge falling, rising;
  for (int i = 0, y = first_row; i < kScanRows && y <= last_row; ++i, y += row_step) {
    falling =
        Strongest(falling, crop, y, first, first + std::max(span / 5, 1), kFalling, kScanReach);
    rising = Strongest(rising, crop, y, first + 4 * span / 5, first + span, kRising, kScanReach);
  }

  CircleFit fit;
  const auto left = TraceSide(crop, falling, kFalling, &fit);
  const auto right = TraceSide(crop, rising, kRising, &fit);
  const auto centre = fit.Centre();
  if (!left || !right || !centre) return kFbNothingDone;
  *circle = {
      {std::clamp(centre->x, 0, crop.width), std::clamp(centre->y, std::min(left->top, right->top),
                                                        std::max(left->bottom, right->bottom))},
      fit.Radius(*centre),
      *left,
      *right};
  return kFbOk;
}

FbStatus FbRowEdgeMax(std::span<const uint8_t> row, int* strengths, int first, int end,
                      int* index) {
  if (end < 1 || first < 0 || first > end || end > std::ssize(row)) return kFbNothingDone;
  for (int x = first; x < end; ++x) strengths[x - first] = EdgeStrength(row, x, kFollowReach);
  *index = int(std::max_element(strengths, strengths + (end - first)) - strengths);
  return kFbOk;
}

}  // namespace vxcam::beauty
