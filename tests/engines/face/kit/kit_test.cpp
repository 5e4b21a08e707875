// What the face kits share: trigonometry and the exported heap.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "engines/common/heap.h"
#include "engines/face/kit/angle.h"
#include "vxcam/face_heap.h"

namespace vxcam::face {
namespace {

// Angles count 128 to a degree, so 11520 is a right angle and 46080 a full turn.
double Radians(int angle) { return angle * 2 * std::numbers::pi / kFullTurn; }

TEST(Angle, CosineFollowsTheFlooredTable) {
  // Results are cosines times 65536, rounded down: 64 is half a degree, which gives 65533.5 and so
  // 65533.
  const int cases[][2] = {{0, 65536}, {32, 65535},     {64, 65533},  {7680, 32768}, {11488, 285},
                          {11520, 0}, {23040, -65536}, {128, 65526}, {-128, 65526}};
  for (const auto& [angle, cosine] : cases) EXPECT_EQ(FaCos(angle), cosine) << angle;
  for (int angle = -kFullTurn; angle < 2 * kFullTurn; angle += 7) {
    ASSERT_NEAR(FaCos(angle), 65536 * std::cos(Radians(angle)), 2.5) << angle;
    ASSERT_NEAR(FaSin(angle), 65536 * std::sin(Radians(angle)), 2.5) << angle;
  }
}

TEST(Angle, ArctangentStaysWithinOneTurn) {
  const int cases[][3] = {{0, 1, 5}, {1, 1, 5763}, {0, 0, 0}, {-1, 0, 34563}};
  for (const auto& [y, x, angle] : cases) EXPECT_EQ(FfdAtan2(y, x), angle);
  for (int angle = 0; angle < kFullTurn; ++angle) {
    const int found =
        FfdAtan2(int(2e9 * std::sin(Radians(angle))), int(2e9 * std::cos(Radians(angle))));
    ASSERT_TRUE(found >= 0 && found < kFullTurn) << angle;
    // The remainder folds the error round the turn, so 46079 found for 0 counts as 1 off. The
    // bound of 20 is under a sixth of a degree.
    ASSERT_LE(std::abs(std::remainder(found - angle, kFullTurn)), 20) << angle;
  }
}

TEST(FfdCreateHeap, NeedsAtLeast128KiB) {
  std::vector<uint8_t> block(131072);
  FbHeap* heap = nullptr;
  ASSERT_EQ(FfdCreateHeap(block.data(), 131072, &heap), kFbOk);
  EXPECT_NE(HeapAlloc(heap, 100000), nullptr);
  // One byte less is refused. The pointer still holds the first heap here, so the null check
  // proves that a failed call clears it.
  EXPECT_EQ(FfdCreateHeap(block.data(), 131071, &heap), kFbBadArgument);
  EXPECT_EQ(heap, nullptr);
}

}  // namespace
}  // namespace vxcam::face
