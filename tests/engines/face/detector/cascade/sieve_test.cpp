// The sieve against the classification of single windows.
#include "engines/face/detector/cascade/sieve.h"

#include <gtest/gtest.h>

#include "tests/engines/face/detector/cascade/integrated.h"
#include "tests/support/face_scene.h"
#include "tests/support/scenes.h"

namespace vxcam::face {
namespace {

// The sieve and the single-window classifier must agree in both directions: a window is rejected
// exactly when its score is negative.
TEST(Sieve, RejectsJustWhatTheCascadeRejects) {
  int passed = 0;
  int flat = 0;  // windows that the sieve must reject too
  for (const FdPose pose : {FdPose{0, 0}, {90, 0}, {-60, 0}, {0, 45}, {180, 90}, {30, 45}}) {
    Picture picture = test::FaceScene({30, 30, 28, double(pose.roll)}, 60, 60);
    const Integrated image(test::TestPlane::Generate(
        60, 60, [&](int x, int y) { return test::LumaOf(picture).At(x, y); }));
    for (const FdLevel& level :
         {image.Level(kLargeWindow, 1300), image.Level(kSmallWindow, 2100)}) {
      for (const int miss_budget : {0, 70, 128}) {
        // Windows fill rows of 23: window 0 is at (4, 5), window 23 at (4, 6) and window 599 at
        // (5, 31).
        const auto place = [](int i) { return FbPoint{4 + i % 23, 5 + i / 23}; };
        WindowSieve sieve(level);
        int count = 0;
        // The sieve may fill up before 600 windows, so only the first count places are compared
        // below.
        for (; !sieve.full() && count < 600; ++count) sieve.Add(place(count).x, place(count).y);
        sieve.Sift({pose, miss_budget});

        for (int i = 0; i < count; ++i) {
          const auto [x, y] = place(i);
          // The search is made anew for each window, so nothing can carry over from the one
          // before.
          FdSearch search = {pose, miss_budget};
          const int score = FdClassifyWindow(level, search, x, y, kMeasureContrast);
          ASSERT_EQ(sieve.Rejects(x, y), score < 0)
              << pose.roll << " " << pose.yaw << " " << miss_budget << " at " << x << ", " << y;
          passed += score >= 0;
          flat += score == kWindowFlat;
        }
        // Column 2 lies left of every place used above, and a window that was never added must not
        // read as rejected.
        EXPECT_FALSE(sieve.Rejects(2, 9)) << "it was not added";
      }
    }
  }
  // Without these counts the comparison would also hold if every window ended the same way.
  EXPECT_GT(passed, 20);
  EXPECT_GT(flat, 0);
}

// A sieve that takes the tail of another, ahead of windows of its own, judges each window as the
// sieve that it was added to would have.
TEST(Sieve, TakesAnotherSievesTailAheadOfItsOwn) {
  Picture picture = test::FaceScene({30, 30, 28}, 60, 60);
  const Integrated image(test::TestPlane::Generate(
      60, 60, [&](int x, int y) { return test::LumaOf(picture).At(x, y); }));
  const FdLevel level = image.Level(kLargeWindow, 1300);
  const auto place = [](int i) { return FbPoint{4 + i % 23, 5 + i / 23}; };
  // The first sieve gets windows 0 to 249 and the second 250 to 299. Once the tail has moved, the
  // first keeps 0 to 119 and the second holds 130 + 50 = 180.
  constexpr int kWindows = 300, kKept = 120, kOwn = 250;
  WindowSieve first(level), second(level);
  for (int i = 0; i < kWindows; ++i) (i < kOwn ? first : second).Add(place(i).x, place(i).y);
  second.TakeTail(first, kKept);
  ASSERT_EQ(first.count(), kKept);
  ASSERT_EQ(second.count(), kWindows - kKept);
  first.Sift({});
  second.Sift({});
  for (int i = 0; i < kWindows; ++i) {
    const auto [x, y] = place(i);
    FdSearch search = {};
    const bool rejected = FdClassifyWindow(level, search, x, y, kMeasureContrast) < 0;
    ASSERT_EQ((i < kKept ? first : second).Rejects(x, y), rejected) << "window " << i;
    // The other sieve must know nothing of this window. For windows 120 to 249 this shows that the
    // first sieve really gave them up.
    ASSERT_FALSE((i < kKept ? second : first).Rejects(x, y)) << "window " << i;
  }
}

}  // namespace
}  // namespace vxcam::face
