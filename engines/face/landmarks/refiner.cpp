// Haar stumps on an integral image, scanned over a small range around each point.
#include "engines/face/landmarks/refiner.h"

namespace vxcam::face::landmarks {
namespace {

struct Peak {
  int column = 0;
  int row = 0;
  int32_t score = INT32_MIN;
  int32_t lowest_score = INT32_MAX;
};

// A later position wins a tie.
Peak FindPeak(IntegralImage integral, FbRect window, const Refiner& refiner) {
  Peak peak;
  const FbRect inside = Intersect(window, integral.bounds());
  for (int y = inside.y; y < Bottom(inside); ++y) {
    for (int x = inside.x; x < Right(inside); ++x) {
      const int32_t score = FfdHaarScore(integral, x, y, refiner);
      if (score >= peak.score) peak.score = score, peak.column = x, peak.row = y;
      peak.lowest_score = std::min(peak.lowest_score, score);
    }
  }
  return peak;
}

}  // namespace

void Integrate(ConstPlane patch, PlaneView<uint32_t> integral) {
  for (int y = 0; y < patch.height; ++y) {
    const uint8_t* pixels = patch.Row(y);
    uint32_t* row = integral.Row(y);
    uint32_t sum = 0;
    for (int x = 0; x < patch.width; ++x) row[x] = sum += pixels[x];
    if (y == 0) continue;
    const uint32_t* above = integral.Row(y - 1);
    for (int x = 0; x < patch.width; ++x) row[x] += above[x];
  }
}

HaarResponse MeasureHaar(IntegralImage integral, int x, int y, HaarFeature feature) {
  const int x0 = x + feature.x, x1 = x0 + feature.width;
  const int y0 = y + feature.y, y1 = y0 + feature.height;
  if (x1 + 1 >= integral.width || y1 + 1 >= integral.height) return {};

  const auto box = [integral](int left, int top, int right, int bottom) {
    return int32_t(integral.At(right, bottom) - integral.At(left, bottom) -
                   integral.At(right, top) + integral.At(left, top));
  };
  // The halves of an odd side share its middle pixel.
  const int half_width = (feature.width + 1) / 2, half_height = (feature.height + 1) / 2;
  const int left_end = x0 + half_width, right_start = x1 - half_width;
  const int top_end = y0 + half_height, bottom_start = y1 - half_height;
  const int32_t sum = box(x0, y0, x1, y1);
  switch (feature.type) {
    case kRightMinusLeft:
      return {box(right_start, y0, x1, y1) - box(x0, y0, left_end, y1), sum};
    case kBottomMinusTop:
      return {box(x0, bottom_start, x1, y1) - box(x0, y0, x1, top_end), sum};
    case kDiagonal:
      return {sum - box(x0, y0, left_end, top_end) - box(left_end, top_end, x1, y1) -
                  box(x0, y0, right_start, bottom_start) - box(right_start, bottom_start, x1, y1),
              sum};
    case kOuterMinusMiddle:
      return {sum - 2 * box(x0 + feature.width / 3, y0, x0 + 2 * feature.width / 3, y1), sum};
  }
  return {};
}

int32_t FfdHaarScore(IntegralImage integral, int x, int y, const Refiner& refiner) {
  int32_t score = refiner.bias;
  for (const HaarStump& stump : refiner.stumps) {
    const auto [difference, sum] = MeasureHaar(integral, x, y, stump.feature);
    const int64_t threshold = stump.threshold + (stump.threshold >= 0);
    if (sum != 0 && threshold * sum <= int64_t{difference} * 32768) score += stump.vote;
  }
  return score;
}

void FfdRefinePoint(IntegralImage integral, Point& point, const Refiner& refiner) {
  const auto capped = [&](int value) { return std::min(value, MaxRefinerRange(integral.width)); };
  const Point pixel = WholePixels(point);
  const FbRect window = {pixel.x - capped(refiner.range.left) + 1 - kRefinerOffset,
                         pixel.y - capped(refiner.range.up) + 1 - kRefinerOffset,
                         capped(refiner.range.columns), capped(refiner.range.rows)};
  const Peak peak = FindPeak(integral, window, refiner);
  if (peak.score < peak.lowest_score) return;  // the window lies outside

  const int reach = window.width < 6 ? 1 : 2;
  const FbRect around =
      Intersect({peak.column - reach, peak.row - 1, 2 * reach + 1, 3}, integral.bounds());
  int64_t total = 0, sum_x = 0, sum_y = 0;
  for (int y = around.y; y < Bottom(around); ++y) {
    for (int x = around.x; x < Right(around); ++x) {
      // A neighbour beyond the window may score below the lowest; it must not push the point away.
      const int64_t weight = std::max(FfdHaarScore(integral, x, y, refiner) - peak.lowest_score, 0);
      total += weight;
      sum_x += weight * (x + kRefinerOffset);
      sum_y += weight * (y + kRefinerOffset);
    }
  }
  if (total == 0) return;

  // In steps of 1/32 pixel. A point that is confirmed in its pixel keeps its fraction.
  const Point centre = Point{int32_t(sum_x * 32 / total), int32_t(sum_y * 32 / total)} * 32;
  if (centre.x != pixel.x * kOneQ10) point.x = centre.x;
  if (centre.y != pixel.y * kOneQ10) point.y = centre.y;
}

void FfdRefineFeaturePoints(FbHeap* heap, ConstPlane patch, const Refiners& refiners, Part pass,
                            Shape& shape) {
  const auto integral = OwnedPlaneOf<uint32_t>::Allocate(heap, patch.width, patch.height);
  if (!integral) return;
  Integrate(patch, integral.view());
  for (int i = pass.first; i < pass.first + pass.count; ++i)
    FfdRefinePoint(integral.view(), shape[kRefinedPoints[i]], refiners[i]);
}

}  // namespace vxcam::face::landmarks
