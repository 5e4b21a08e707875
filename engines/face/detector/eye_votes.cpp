/*
 * Turns many overlapping eye-like windows into at most two eyes. ElectEyes lets the hits add their
 * scores to a coarse grid, takes the heaviest box of cells as the first eye and the heaviest one
 * far enough from it as the second. EyeAround then goes back to the hits themselves, so that place
 * and size come from their pixels and not from the grid's cells.
 */
#include "engines/face/detector/eye_votes.h"

#include <numeric>
#include <optional>

#include "engines/face/detector/geometry.h"

namespace vxcam::face {
namespace {

constexpr int kMostCells = 42;  // along a side
constexpr int kEyeSpacingQ10 = 410;

// The scores of the hits, summed on a coarse grid over the area.
class VoteMap {
 public:
  explicit VoteMap(FbRect area)
      : origin_{area.x, area.y},
        pixels_(std::max({area.width, area.height, 1})),
        cells_(std::min(pixels_, kMostCells)),
        width_(ToCells(area.width)),
        height_(ToCells(area.height)),
        box_(std::max((std::max(width_, height_) + 4) / 8, 3)) {}

  // Peak starts its boxes at cell 1, so the grid must exceed the box both ways for even one to
  // fit.
  bool has_room() const { return width_ > box_ && height_ > box_; }

  void Add(const EyeHit& hit) {
    const int side = std::min(box_, hit.window.width);
    // Centres the vote in the window: a window 10 cells wide and a vote of 5 give an inset of 2.
    // The inset is negative when the window covers fewer cells than the vote.
    const int inset = (ToCells(hit.window.width) - side) >> 1;
    const FbRect cells = FbRectClip({inset + ToCells(hit.window.x - origin_.x),
                                     inset + ToCells(hit.window.y - origin_.y), side, side},
                                    width_, height_);
    const int fitting = std::min(cells.width, cells.height);
    for (int y = cells.y; y < cells.y + fitting; ++y) {
      for (int x = cells.x; x < cells.x + fitting; ++x) votes_[y][x] += hit.score;
    }
  }

  // The middle cell of the first heaviest box that keeps its distance from `rival`.
  std::optional<FbPoint> Peak(std::optional<FbPoint> rival) const {
    const int spacing = MulQ10(cells_, kEyeSpacingQ10);
    std::optional<FbPoint> peak;
    uint32_t heaviest = 0;
    for (int y = 1; y + box_ <= height_; ++y) {
      for (int x = 1; x + box_ <= width_; ++x) {
        const FbPoint middle = {x + (box_ - 1) / 2, y + (box_ - 1) / 2};
        if (rival && SquaredDistance(middle, *rival) <= Square(spacing)) continue;
        const uint32_t weight = BoxWeight(x, y);
        if (weight <= heaviest) continue;
        heaviest = weight;
        peak = middle;
      }
    }
    return peak;
  }

  FbPoint ToPixels(FbPoint cell) const {
    const int pixels_q10 = pixels_ * kOneQ10 / cells_;
    return {origin_.x + MulQ10(cell.x, pixels_q10), origin_.y + MulQ10(cell.y, pixels_q10)};
  }

 private:
  // An area of 84 by 60 pixels gets 42 cells along its longer side, thus a grid of 42 by 30 and a
  // box of 5. The scale is rounded down, so a side never exceeds cells_ and fits votes_.
  int ToCells(int pixels) const { return MulQ10(pixels, cells_ * kOneQ10 / pixels_); }

  uint32_t BoxWeight(int x, int y) const {
    uint32_t weight = 0;
    for (int row = y; row < y + box_; ++row) {
      weight = std::accumulate(votes_[row] + x, votes_[row] + x + box_, weight);
    }
    return weight;
  }

  // The order of these fields matters: they are initialised in it, and ToCells needs pixels_ and
  // cells_ before it can give the width and height.
  const FbPoint origin_;
  const int pixels_;  // along the longer side
  const int cells_;
  const int width_;
  const int height_;
  const int box_;  // the side of a hit's vote and of a peak
  uint32_t votes_[kMostCells][kMostCells] = {};
};

// The size of the best hit that contains the point, at the mean place of all that do.
FbRect EyeAround(std::span<const EyeHit> hits, FbPoint point) {
  int count = 0;
  int64_t doubled_x = 0, doubled_y = 0;
  EyeHit best = {};
  for (const EyeHit& hit : hits) {
    const FbRect window = hit.window;
    if (point.x < window.x || point.x > Right(window)) continue;
    if (point.y < window.y || point.y > Bottom(window)) continue;
    ++count;
    // Sums twice the centres, so that half pixels survive until the final division: windows of
    // side 20 at x 10 and 13 add 40 and 46, which gives a corner at 11.
    doubled_x += window.x + Right(window);
    doubled_y += window.y + Bottom(window);
    if (hit.score > best.score) best = hit;
  }
  if (count == 0) return {};
  const int side = best.window.width;
  const auto corner = [&](int64_t doubled) { return std::max(int(doubled / count - side) / 2, 0); };
  return {corner(doubled_x), corner(doubled_y), side, side};
}

}  // namespace

EyePair ElectEyes(std::span<const EyeHit> hits, FbRect area) {
  VoteMap map(area);
  if (!map.has_room()) return {};
  for (const EyeHit& hit : hits) map.Add(hit);
  const auto eye_at = [&](std::optional<FbPoint> peak) {
    return peak ? EyeAround(hits, map.ToPixels(*peak)) : FbRect{};
  };
  const std::optional<FbPoint> strongest = map.Peak({});
  // Without a first peak no distance is kept, but then no box has any weight and this search finds
  // nothing either.
  return {eye_at(strongest), eye_at(map.Peak(strongest))};
}

}  // namespace vxcam::face
