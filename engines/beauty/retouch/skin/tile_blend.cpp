#include "engines/beauty/retouch/skin/tile_blend.h"

#include "engines/beauty/image/level_tables.h"

namespace vxcam::beauty {
namespace {

// The rule, pixel by pixel. A pixel p moves toward its target t by a Q7 weight w: to
// p + (t - p) * w / 128, rounded to nearest with halves away from zero. A tile whose weight is
// above the style's flat limit, and which has tiles to its right and below, is interpolated: its
// target, and in a soft style its weight, is bilinear between the four tiles' values, and there a
// weight above kSnapWeight sets p to t outright. The guarded style's kernel takes a pixel somewhat
// darker than its target for a blemish (see GuardedWeight).

// Tiles are spread in whole groups of columns; the next tile overwrites the excess.
constexpr int kGroup = 8;

constexpr int16_t kFullWeight = 128;
constexpr uint8_t kSnapWeight = 124;
constexpr uint8_t kNeverSnap = 255;  // for tiles of one target

// The guarded kernel's weights, Q7.
constexpr int16_t kBelowInnerPenalty = 26;  // for a blemish below the inner bound
constexpr int16_t kBelowFloorPenalty = 13;  // for one below the floor
constexpr int16_t kSparedWeight = 38;       // what a pixel that is no blemish takes at most

// The blender's planes hold one entry a column of the band in each row. A ramp takes two rows of
// `ramps_`: its Q10 value on the band's first row, then its step from one row to the next.
enum RampRow { kTarget = 0, kWeight = 2, kLeftTarget = 4, kRampRows = 6 };
enum LimitRow { kInner, kOuter, kSnapAbove, kLimitRows };

constexpr auto FbReciprocalTable = [] {
  std::array<int32_t, 20> table = {};
  for (int n = 0; n < 20; ++n) table[n] = kOneQ10 / (n + 1);
  return table;
}();

// The step across a tile n pixels long. A very small face image makes tiles outgrow the table.
int StepQ10(int n) {
  return n < std::ssize(FbReciprocalTable) ? FbReciprocalTable[n] : kOneQ10 / (n + 1);
}

// A bilinear function over a tile, in Q10: at column c and row r of the tile it is
// corner + c * across + r * (down + c * twist), where `twist` is how much `across` grows a row.
struct Ramp {
  static Ramp Flat(int value) { return {value * kOneQ10}; }
  static Ramp Between(const uint8_t* above, const uint8_t* below, int step_x, int step_y) {
    return {above[0] * kOneQ10, (above[1] - above[0]) * step_x, (below[0] - above[0]) * step_y,
            (above[0] + below[1] - above[1] - below[0]) * step_x * step_y >> 10};
  }

  // Its values on the tile's first row, and their steps per row, for a group of columns.
  void Spread(int first, int32_t* __restrict values, int32_t* __restrict steps) const {
    for (int i = 0; i < kGroup; ++i) {
      values[i] = corner + (first + i) * across;
      steps[i] = down + (first + i) * twist;
    }
  }

  int corner;
  int across = 0;
  int down = 0;
  int twist = 0;
};

// A pixel between the outer bound and its target is a blemish, and takes the weight, less a
// penalty the darker it is. Below the outer bound it is a feature, such as a lash, and at or above
// the target it needs no filling in; either is spared, with at most kSparedWeight. The target is
// the one at the tile's left edge in the pixel's row.
int16_t GuardedWeight(int16_t weight, int16_t pixel, int16_t target, int16_t inner, int16_t outer,
                      int16_t floor) {
  const int16_t penalty = pixel < inner   ? kBelowInnerPenalty
                          : pixel < floor ? kBelowFloorPenalty
                                          : 0;
  const int16_t spared = std::min<int16_t>(weight - kSparedWeight, kSparedWeight);
  const bool is_blemish = (pixel > outer) & (pixel < target);
  return is_blemish ? weight - penalty : spared;
}

// The rule over the row `row` rows below the band's top.
template <int kStep, bool kGuarded>
void BlendRow(uint8_t* __restrict luma, PlaneView<const int32_t> ramps, ConstPlane limits, int row,
              int16_t floor) {
  for (int x = 0; x < ramps.width; ++x) {
    const auto ramp = [&](RampRow which) {
      return int16_t((ramps.At(x, which) + row * ramps.At(x, which + 1)) >> 10);
    };
    const int16_t pixel = luma[x * kStep];
    int16_t weight = ramp(kWeight);
    if constexpr (kGuarded) {
      weight = GuardedWeight(weight, pixel, ramp(kLeftTarget), limits.At(x, kInner),
                             limits.At(x, kOuter), floor);
    }
    weight = weight > limits.At(x, kSnapAbove) ? kFullWeight : std::max<int16_t>(weight, 0);
    // Truncated steps can take a ramp just below 0.
    const int16_t move_q7 = int16_t((std::max<int16_t>(ramp(kTarget), 0) - pixel) * weight);
    luma[x * kStep] = uint8_t(pixel + (int16_t(move_q7 + 64 - (move_q7 < 0)) >> 7));
  }
}

}  // namespace

FbSkinBoundTables FbSkinBoundTables::For(int skin_luma, int slack) {
  constexpr int kDarkest = 60;
  const int level = std::clamp(skin_luma, kDarkest, 200);
  const auto bound = [&](int share_q7) {
    return MakeTable([&](int target) {
      return std::max(RoundShift(share_q7 * ((target + level) / 2), 7), kDarkest) - slack;
    });
  };
  return {bound(102), bound(90), level - slack};
}

TileBlender::TileBlender(FbHeap* heap, Channel luma, std::span<const int> edges,
                         SmoothingStyle style, const FbSkinBoundTables& bounds)
    : luma_(luma), edges_(edges), style_(style), bounds_(bounds) {
  const int columns = edges.back() - edges.front() + kGroup;
  ramps_ = OwnedPlaneOf<int32_t>::Allocate(heap, columns, kRampRows);
  limits_ = OwnedPlane::Allocate(heap, columns, kLimitRows);
}

// Writes the tile's ramps and bounds into its columns of the blender's planes.
void TileBlender::SpreadTile(TileRow tiles, TileRow below, int tile, int height) {
  const int width = edges_[tile + 1] - edges_[tile];
  const uint8_t level = tiles.targets[tile];
  Ramp target = Ramp::Flat(level);
  Ramp weight = Ramp::Flat(tiles.weights[tile]);
  const bool interpolated =
      tiles.weights[tile] > style_.flat_limit && below.targets && tile + 2 < std::ssize(edges_);
  if (interpolated) {
    const int step_x = StepQ10(width);
    const int step_y = StepQ10(height);
    target = Ramp::Between(tiles.targets + tile, below.targets + tile, step_x, step_y);
    if (style_.soft)
      weight = Ramp::Between(tiles.weights + tile, below.weights + tile, step_x, step_y);
  }
  // What the guarded kernel compares a pixel with: the target down the tile's left edge.
  const Ramp left_target = {.corner = target.corner, .down = target.down};

  const PlaneView<int32_t> ramps = ramps_.view();
  const Plane limits = limits_.view();
  for (int i = 0, x = edges_[tile] - edges_.front(); i < width; i += kGroup, x += kGroup) {
    target.Spread(i, &ramps.At(x, kTarget), &ramps.At(x, kTarget + 1));
    weight.Spread(i, &ramps.At(x, kWeight), &ramps.At(x, kWeight + 1));
    left_target.Spread(i, &ramps.At(x, kLeftTarget), &ramps.At(x, kLeftTarget + 1));
    std::fill_n(&limits.At(x, kInner), kGroup, bounds_.inner[level]);
    std::fill_n(&limits.At(x, kOuter), kGroup, bounds_.outer[level]);
    std::fill_n(&limits.At(x, kSnapAbove), kGroup, interpolated ? kSnapWeight : kNeverSnap);
  }
}

void TileBlender::BlendBand(TileRow tiles, TileRow below, int top, int height) {
  int first = 0;
  int end = int(edges_.size()) - 1;
  while (first < end && tiles.weights[first] == 0) ++first;
  while (first < end && tiles.weights[end - 1] == 0) --end;
  if (first == end) return;
  for (int tile = first; tile < end; ++tile) SpreadTile(tiles, below, tile, height);

  constexpr decltype(&BlendRow<1, false>) kRowKernels[2][2] = {
      {BlendRow<1, false>, BlendRow<1, true>}, {BlendRow<2, false>, BlendRow<2, true>}};
  const int x = edges_[first] - edges_.front();
  const int width = edges_[end] - edges_[first];
  for (int row = 0; row < height; ++row) {
    kRowKernels[luma_.step - 1][style_.guarded](
        &luma_.At(edges_[first], top + row), ramps_.view().Crop({x, 0, width, kRampRows}),
        limits_.view().Crop({x, 0, width, kLimitRows}), row, int16_t(bounds_.floor));
  }
}

}  // namespace vxcam::beauty
