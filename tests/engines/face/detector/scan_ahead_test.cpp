// The store of the first hits that a batch's chunk finds ahead of the scan's walk.
#include "engines/face/detector/scan_ahead.h"

#include <gtest/gtest.h>

namespace vxcam::face {
namespace {

FirstHit HitAt(int pose, int score) {
  return {size_t(pose), Detection{{0, 0, 24, 24}, {}, score, 1}};
}

// Held hits are found, a window between them missed, and a full store leaves the windows from the
// one that it could not take to the walk.
TEST(ScoredAhead, HoldsHitsUpToItsCapacityAndLeavesTheRestToTheWalk) {
  ScoredAhead ahead;
  ahead.Clear();
  const auto place = [](int i) { return std::pair{2 * i % 40, 2 * i / 40}; };  // column, row
  for (int i = 0; i < ScoredAhead::kCapacity; ++i) {
    ASSERT_TRUE(ahead.Add(place(i).first, place(i).second, HitAt(i % 3, i)));
  }
  const auto [past_x, past_y] = place(ScoredAhead::kCapacity);
  EXPECT_FALSE(ahead.Add(past_x, past_y, HitAt(0, 0)));

  for (const int i : {0, 1, ScoredAhead::kCapacity / 2, ScoredAhead::kCapacity - 1}) {
    const std::optional<FirstHit> first = ahead.Find(place(i).first, place(i).second);
    ASSERT_TRUE(first && first->detection) << "hit " << i;
    EXPECT_EQ(first->pose, size_t(i % 3));
    EXPECT_EQ(first->detection->score, i);
  }
  const std::optional<FirstHit> between = ahead.Find(place(5).first + 1, place(5).second);
  ASSERT_TRUE(between) << "scored ahead";
  EXPECT_FALSE(between->detection) << "missed";
  EXPECT_FALSE(ahead.Find(past_x, past_y)) << "the first that did not fit";
  EXPECT_FALSE(ahead.Find(past_x + 1, past_y)) << "after it";

  ahead.Clear();
  EXPECT_FALSE(ahead.Find(place(0).first, place(0).second)->detection);
  EXPECT_TRUE(ahead.Add(past_x, past_y, HitAt(1, 7)));
  EXPECT_EQ(ahead.Find(past_x, past_y)->detection->score, 7);
}

}  // namespace
}  // namespace vxcam::face
