// The feature evaluators and the pose probes, in every orientation.
#include <numeric>

#include "engines/face/detector/cascade/pose.h"
#include "tests/engines/face/detector/cascade/integrated.h"

namespace vxcam::face {
namespace {

// A feature's bin straight from the pixels of an upright window at two pixels per unit.
int ExpectedBin(FdFeature feature, int normaliser) {
  // A type's row is its number less kEdgeAcross, and the weights follow the order of the cells:
  // left to right, then top to bottom. Each row needs as many weights as its type has cells,
  // because the inner product below runs over the length of the cells.
  const std::vector<int> kWeights[] = {{1, -1},        {1, -1},        {1, -2, 1},
                                       {1, -2, 1},     {1, -1, -1, 1}, {1, 1, 1, 1, -8, 1, 1, 1, 1},
                                       {1, -1, -1, 1}, {1, -1, -1, 1}};
  const auto [across, down] = GridSize(feature.type);
  std::vector<int> cells(across * down);
  // The anchor is the corner where the second column and second row of cells begin, so the grid
  // starts one cell before it. With x = 3 and w = 2 the first cell begins at pixel column 2 * (3 -
  // 2) = 2.
  for (int y = 0; y < 2 * feature.h * down; ++y) {
    for (int x = 0; x < 2 * feature.w * across; ++x)
      cells[y / (2 * feature.h) * across + x / (2 * feature.w)] +=
          Speckle(x + 2 * (feature.x - feature.w), y + 2 * (feature.y - feature.h));
  }
  if (!IsCensus(feature.type)) {
    const int difference = std::inner_product(cells.begin(), cells.end(),
                                              kWeights[feature.type - kEdgeAcross].begin(), 0);
    // Bins run from 0 to 63, and no difference gives (1 << 20) >> 15 = 32. The clamp keeps extreme
    // differences in the end bins.
    return (std::clamp((normaliser * difference >> feature.shift) * 256, -(1 << 20),
                       (1 << 20) - 1) +
            (1 << 20)) >>
           15;
  }
  // A census type is also the index of the cell that is left out.
  cells.erase(cells.begin() + feature.type);
  const int total = std::accumulate(cells.begin(), cells.end(), 0);
  // Comparing 8 * cell with the total compares the cell with the mean of the eight that remain,
  // without a division. The first cell ends up in the highest bit, and a tie gives 0.
  return std::accumulate(cells.begin(), cells.end(), 0,
                         [&](int code, int cell) { return 2 * code + (8 * cell > total); });
}

TEST(Feature, EveryEvaluatorMatchesThePixelsAtEveryPlace) {
  constexpr int kNormaliser = 60;
  for (int orientation = 0; orientation < kOrientationCount; ++orientation) {
    // The picture is laid down turned, and the kernels of that orientation have to undo the turn.
    // That is why one upright expectation serves every orientation.
    const Integrated image = OneWindow(28, FdOrientation(orientation), Speckle);
    const FdWindow window = image.Level(kSmallWindow, 2048).Window(1, 1, kNormaliser);
    for (uint8_t type = 0; type < kFeatureTypeCount; ++type) {
      // Width and height differ where the type allows it, so a kernel that mixes them up in a
      // transposed window gets another sum.
      const uint8_t w = IsCensus(type) ? 1 : 2, h = IsCensus(type) ? 1 : 3;
      for (uint8_t y = 1; y <= kSmallWindow; ++y) {
        for (uint8_t x = 1; x <= kSmallWindow; ++x) {
          const FdFeature feature = {type, x, y, w, h, uint8_t(2 + x % 4)};
          if (!FitsWindow(feature, kSmallWindow)) continue;
          ASSERT_EQ(kKernelGroups[orientation][type](window, feature),
                    ExpectedBin(feature, kNormaliser))
              << "orientation " << orientation << ", type " << +type << " at " << +x << "," << +y;
        }
      }
    }
  }
}

TEST(Feature, RoundsOnlyTheAnchorAndTheUnit) {
  // At 1.5 pixels per unit, y = 9 comes to 13.5 and w = 3 to 4.5. The two blocks are drawn to
  // whole pixels instead, 4 wide and 6 high, ending above row 13. They meet at column 15, which is
  // x = 4 mirrored: (14 - 4) * 1.5.
  const Integrated image = OneWindow(21, kIdentity, [](int x, int y) {
    return y < 7 || y >= 13 || x < 11 || x >= 19 ? 255 : x < 15 ? 100 : 150;
  });
  const FdWindow window = image.Level(kSmallWindow, 1536).Window(1, 1, 100);
  EXPECT_EQ(kKernelGroups[kMirrorX][kEdgeAcross](window, {kEdgeAcross, 4, 9, 3, 4, 6}), 58);

  // A scale of 951 is less than one pixel per unit, so a cell of one unit holds no whole pixel. No
  // empty cell exceeds the mean of empty cells, hence code 0.
  const FdWindow without_cells = image.Level(kSmallWindow, 951).Window(1, 1, 100);
  EXPECT_EQ(kKernelGroups[kHalfTurn][4](without_cells, {4, 2, 6, 1, 1, 0}), 0);
}

TEST(Pose, ProbesTurnWithTheWindow) {
  const auto dark_at = [](std::vector<FbPoint> spots) {
    // The spots are captured by value because the returned function outlives the parameter.
    return [=](int x, int y) { return std::ranges::count(spots, FbPoint{x, y}) ? 0 : 200; };
  };
  const struct {
    std::vector<FbPoint> spots;
    int yaw, turn, refined_yaw;
  } kCases[] = {
      {{}, 0, 0, 0},
      {{{18, 1}, {16, 12}, {5, 8}}, 0, -30, 0},
      {{{3, 1}, {16, 8}, {5, 12}}, 0, 30, 0},
      {{{18, 1}, {16, 12}}, 0, 0, 0},                   // one cheek is not enough
      {{{18, 1}, {16, 12}, {5, 8}, {14, 3}}, 0, 0, 0},  // an eye where an upright face has it
      {{}, -45, 0, 45},
      {{{7, 3}}, 45, 0, -45},
      {{}, 90, 0, -90},
      {{{18, 0}}, -90, 0, 90},
  };
  const std::pair<int, FdOrientation> kRolls[] = {
      {0, kIdentity}, {90, kClockwise}, {-90, kAnticlockwise}, {180, kHalfTurn}};
  for (const auto& [spots, yaw, turn, refined_yaw] : kCases) {
    for (const auto& [roll, orientation] : kRolls) {
      const Integrated image = OneWindow(22, orientation, dark_at(spots));
      // The normaliser is 0, so the expected poses must come out without any help from the
      // contrast.
      const FdWindow window = image.Level(kLargeWindow).Window(1, 1, 0);
      const FdPose refined = FdRollYawCheck(window, {roll, yaw}, true);
      // Only 180 + 30 leaves the range of rolls and wraps, to -150.
      EXPECT_EQ(refined.roll, roll + turn == 210 ? -150 : roll + turn);
      EXPECT_EQ(refined.yaw, refined_yaw) << "roll " << roll;
      // Without the last argument the roll stays as it was given, while the yaw is still refined.
      EXPECT_EQ(FdRollYawCheck(window, {roll, yaw}, false), (FdPose{roll, refined_yaw}));
    }
  }
}

}  // namespace
}  // namespace vxcam::face
