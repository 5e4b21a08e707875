/*
 * Smooths a pixel by the mean of the window around it and rates the result by how much the window
 * varies. Two integral rings, of the luma and of its squares, take the same rows in step, so any
 * square's mean and variance cost a few look-ups. Call StartAt to begin at a row other than the
 * first, then AddRow until NeedsRowFor is false, then Mean or Smooth for the columns. Smooth tries
 * smaller areas when the whole window varies too much.
 */
#include "engines/beauty/image/window_smoother.h"

#include "engines/common/numeric.h"

namespace vxcam::beauty {
namespace {

constexpr int kFullWeight = 128;

// Below this weight a window probably holds an edge.
constexpr int kEdgeWeight = 83;

// From this variance a small window is averaged with its centre.
constexpr int kBusyVariance = 1025;

// The root rounds up once the value passes root * (root + 1), the whole part of (root + 1/2)^2: 6
// gives 2 and 7 gives 3.
constexpr auto kRoundedRoots = [] {
  std::array<uint8_t, 256> roots = {};
  for (int value = 1, root = 1; value < 256; ++value) {
    if (value > root * (root + 1)) ++root;
    roots[value] = uint8_t(root);
  }
  return roots;
}();

// About the square root, by straight lines from 256 on. The result always fits a byte.
int Deviation(int variance) {
  // The lines stay close to the root: 1000 gives 19 + 12 = 31, and 4000 gives 39 + 25 = 64.
  if (variance < 256) return kRoundedRoots[variance];
  if (variance < 1024) return (5 * variance >> 8) + 12;
  if (variance < 6000) return (5 * variance >> 9) + 25;
  return (5 * variance >> 10) + 49;
}

}  // namespace

WindowSmoother::WindowSmoother(FbHeap* heap, int width, bool large, int strength)
    : block_log2_(large ? 3 : 2),
      block_(1 << block_log2_),
      sums_(heap, width, 2 * block_),
      squares_(heap, width, 2 * block_) {
  // Up to strength / 128 the quotient would reach the full weight or more, so it is fixed there,
  // which also keeps deviation 0 from being a divisor. Strength 1000 gives flat = 8: deviation 8
  // weighs 128, 9 weighs 111 and 20 weighs 50.
  const int flat = RoundShift(strength, 7);
  for (int deviation = 0; deviation < std::ssize(weights_); ++deviation) {
    weights_[deviation] = uint8_t(deviation <= flat ? kFullWeight : strength / deviation);
  }
}

void WindowSmoother::AddRow(const uint8_t* luma) {
  sums_.Add(luma);
  squares_.AddSquares(luma);
  // Negative until a whole window has been added; the row pointers are set only from then on. They
  // are renewed with every row because the window moves down. A window of 2 * block_ rows needs
  // one more row of sums than it has pixels.
  const int top = sums_.rows_added() - 2 * block_;
  for (int i = 0; top >= 0 && i <= 2 * block_; ++i) {
    sum_rows_[i] = sums_.Row(top + i);
    square_rows_[i] = squares_.Row(top + i);
  }
}

void WindowSmoother::StartAt(int y) {
  sums_.Clear();
  squares_.Clear();
  // The window of row y spans y + 1 - block_ to y + block_. For y = 20 and blocks of 4 that is 17
  // to 24, so NeedsRowFor(20) turns false after eight rows.
  origin_ = y + 1 - block_;
}

int WindowSmoother::Sum(FbPoint corner, int side) const {
  return int(WindowSum(sum_rows_[corner.y], sum_rows_[corner.y + side], corner.x, corner.x + side));
}

WindowSmoother::Statistics WindowSmoother::Measure(FbPoint corner, int side_log2) const {
  const int side = 1 << side_log2;
  const int sum = Sum(corner, side);
  const int squares = int(
      WindowSum(square_rows_[corner.y], square_rows_[corner.y + side], corner.x, corner.x + side));
  // sum^2 / side^2 within 32 bits, from the whole and fractional parts of sum / side.
  const int whole = sum >> side_log2;
  // Drops the square of the fraction, so it never exceeds the true value and the variance cannot
  // go negative. For side 4 and sum 1606: 401 * 401 + (401 * 2 >> 1) = 161202, against 161202.25.
  const int squared_mean = whole * whole + ((whole * (sum & (side - 1))) >> (side_log2 - 1));
  return {sum >> (2 * side_log2), (squares - squared_mean) >> (2 * side_log2)};
}

// Of the vertical, the horizontal and the two diagonal pairs, the first whose means differ least.
WindowSmoother::Statistics WindowSmoother::MostAlikeBlocks(int left) const {
  const int half = block_ / 2;
  const std::array<FbPoint, 2> pairs[] = {{{{left + half, 0}, {left + half, block_}}},
                                          {{{left, half}, {left + block_, half}}},
                                          {{{left, 0}, {left + block_, block_}}},
                                          {{{left + block_, 0}, {left, block_}}}};
  const std::array<FbPoint, 2>* best = pairs;
  int least = INT32_MAX;
  for (const auto& pair : pairs) {
    const int difference = std::abs(Sum(pair[0], block_) - Sum(pair[1], block_)) >> 2 * block_log2_;
    if (difference < least) least = difference, best = &pair;
  }
  const Statistics a = Measure(best->front(), block_log2_);
  const Statistics b = Measure(best->back(), block_log2_);
  // The variance of both blocks together is the average of the two plus the square of half the
  // distance of their means: variances 20 and 30 with means 100 and 110 give 25 + 25 = 50.
  return {(a.mean + b.mean) >> 1,
          ((a.variance + b.variance) >> 1) + (Square(a.mean - b.mean) >> 2)};
}

int WindowSmoother::Mean(int x) const {
  // The shift is the logarithm of the window's pixel count, 6 for the 64 pixels of a small window.
  return Sum({x + 1 - block_, 0}, 2 * block_) >> (2 * block_log2_ + 2);
}

WindowSmoother::Result WindowSmoother::Smooth(int x) const {
  const int left = x + 1 - block_;
  Statistics window = Measure({left, 0}, block_log2_ + 1);
  if (block_ < kLargestBlock && window.variance >= kBusyVariance) {
    const Statistics centre = Measure({left + block_ / 2, block_ / 2}, block_log2_);
    window = {(window.mean + centre.mean) >> 1, (window.variance + centre.variance) >> 1};
  }
  const int deviation = Deviation(window.variance);
  const int weight = weights_[deviation];
  // A weight of 0 is returned as it is, without the search for a pair.
  if (weight > 0 && weight < kEdgeWeight) {
    const Statistics pair = MostAlikeBlocks(left);
    const int pair_deviation = Deviation(pair.variance);
    // Weights never rise with deviation, so the pair is taken only where it cannot lower the
    // weight.
    if (pair_deviation < deviation) return {pair.mean, weights_[pair_deviation]};
  }
  return {window.mean, weight};
}

}  // namespace vxcam::beauty
