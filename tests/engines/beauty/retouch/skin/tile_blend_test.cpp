/*
 * Checks TileBlender, which moves luma towards a target per tile by a weight out of 128. Single
 * flat pixels are first compared with worked numbers. BlendPixel then restates the rule for one
 * pixel, with targets and weights interpolated between the four corners of a tile, and its result
 * must match BlendBand over tiles of many widths. Both tests share kBounds, whose limits lower the
 * weight of pixels that are unlikely to be skin.
 */
#include "engines/beauty/retouch/skin/tile_blend.h"

#include "engines/common/numeric.h"
#include "tests/engines/beauty/image/test_image.h"

namespace vxcam::beauty {
namespace {

using namespace test;

const FbSkinBoundTables kBounds = FbSkinBoundTables::For(150, 10);

TEST(TileBlend, FlatTilesMoveByTheWeightThatThePixelEarns) {
  ASSERT_EQ(std::tuple(kBounds.outer[200], kBounds.inner[200], kBounds.floor),
            std::tuple(113, 129, 140));
  // For pixel 139 under option 1 the weight falls by 13 to 115, and 139 + 61 * 115 / 128 rounds to
  // 194. Pixel 113 is at the outer bound, so its weight is min(128 - 38, 38) = 38, which gives
  // 139. A weight that drops below zero counts as zero.
  constexpr struct {
    int option;
    uint8_t weight, pixel, expected;
  } kCases[] = {
      {2, 128, 100, 200}, {2, 64, 100, 150},  {2, 126, 100, 198},
      {2, 64, 201, 200},  {1, 128, 140, 200}, {1, 128, 139, 194},  // below the floor
      {1, 128, 128, 185},                                          // below the inner bound
      {1, 128, 113, 139}, {1, 128, 250, 235},                      // out of range
      {1, 40, 100, 102},  {1, 38, 100, 100},  {1, 20, 128, 128},
  };
  TestHeap heap;
  for (const auto& [option, weight, pixel, expected] : kCases) {
    TestPlane luma(1, 1, pixel);
    const int edges[] = {0, 1};
    const uint8_t target = 200;
    TileBlender(&heap, ChannelOf(luma), edges, SmoothingStyle::Of(option, 1, 3), kBounds)
        .BlendBand({&target, &weight}, {&target, &weight}, 0, 1);
    EXPECT_EQ(luma.At(0, 0), expected) << option << " " << +weight << " " << +pixel;
  }
}

// The blend, one pixel at a time, at (u, v) of a tile that has neighbours.
int BlendPixel(int pixel, ConstPlane targets, ConstPlane weights, SmoothingStyle style,
               FbPoint size, int u, int v) {
  const bool interpolated = weights.At(0, 0) > style.flat_limit;
  // Interpolates in 10-bit fixed point. The step is 1024 / (size + 1), so a tile 7 high going from
  // 100 to 180 gains 10 per row, and its last row has 160, short of the next corner.
  const auto at = [&](ConstPlane map, int x, bool varies) {
    const int a = map.At(0, 0), b = map.At(1, 0), c = map.At(0, 1), d = map.At(1, 1);
    const int sx = 1024 / (size.x + 1), sy = 1024 / (size.y + 1);
    const int across = (b - a) * sx + v * ((a + d - b - c) * sx * sy >> 10);
    return varies ? std::max(a * 1024 + v * (c - a) * sy + x * across, 0) >> 10 : a;
  };
  int weight = at(weights, u, interpolated && style.soft);
  if (style.guarded) {
    const int level = targets.At(0, 0);
    // The upper limit is the target at the left edge of this row (x = 0), not the one under the
    // pixel, and the lower bounds use the tile's top left level.
    if (pixel <= kBounds.outer[level] || pixel >= at(targets, 0, interpolated)) {
      weight = std::min(weight - 38, 38);
    } else {
      weight -= pixel < kBounds.inner[level] ? 26 : pixel < kBounds.floor ? 13 : 0;
    }
  }
  const int target = at(targets, u, interpolated);
  // Only interpolated tiles jump to the target above 124. A flat tile still blends at 126, as the
  // case that expects 198 shows.
  if (interpolated && weight > 124) return target;
  return pixel + RoundShiftAway((target - pixel) * std::max(weight, 0), 7);
}

TEST(TileBlend, EveryKernelEqualsThePixelwiseRule) {
  constexpr int kTiles = 60;
  constexpr int kHeight = 7;
  std::vector<int> edges = {2};
  // Widths run through 1 + 7i mod 23. As 7 and 23 share no factor, 60 tiles include every width
  // from 1 to 23.
  for (int i = 0; i < kTiles; ++i) edges.push_back(edges.back() + 1 + i * 7 % 23);
  const TestPlane targets = RandomPlane(kTiles + 1, 2, 5);
  const TestPlane weights = TestPlane::Generate(kTiles + 1, 2, [](int x, int y) {
    return x < 2 || x >= kTiles - 1 ? 0 : std::min((x * 37 + y * 50) % 160, 128);
  });
  TestHeap heap;
  for (GT_FMT format : {kFbFormatYuv422, kFbFormatUyvy}) {
    for (const auto& [option, mode] : {std::pair(1, 1), {1, 2}, {1, 3}, {2, 1}, {3, 3}}) {
      // The image is larger than the tiles on every side, and expected begins as a copy of it, so
      // a write outside the band shows up too.
      const TestImage image(format, (edges.back() + 3) & ~1, kHeight + 2);
      const TestPlane cb = SamplesOf(image, Component::kCb);
      const SmoothingStyle style = SmoothingStyle::Of(option, 1, mode);
      TestPlane expected = SamplesOf(image, Component::kY);
      for (int i = 0; i < kTiles; ++i) {
        const FbPoint size = {edges[i + 1] - edges[i], kHeight};
        for (int v = 0; v < size.y; ++v) {
          for (int u = 0; u < size.x; ++u) {
            uint8_t& pixel = expected.At(edges[i] + u, 1 + v);
            pixel = BlendPixel(pixel, targets.view().Crop({i, 0, 2, 2}),
                               weights.view().Crop({i, 0, 2, 2}), style, size, u, v);
          }
        }
      }
      const auto row = [&](int y) { return TileRow{targets.view().Row(y), weights.view().Row(y)}; };
      TileBlender(&heap, image.view().y, edges, style, kBounds)
          .BlendBand(row(0), row(1), 1, kHeight);
      EXPECT_TRUE(SamplesOf(image, Component::kY) == expected) << option << " " << mode;
      EXPECT_TRUE(SamplesOf(image, Component::kCb) == cb);
    }
  }
}

}  // namespace
}  // namespace vxcam::beauty
