// Relating a burst's transform grids to the output.
#include <algorithm>
#include <array>

#include <gtest/gtest.h>

#include "engines/superphoto/runtime/transform.h"
#include "vxcam/superphoto_warp.h"

namespace vxcam::test {
namespace {

using superphoto::Transform;

// Calls the exported grid functions through raw float pointers, first to re-base grids on a
// cropped and scaled output, then to narrow a shared valid rectangle.
constexpr Transform kIdentity = Transform::Identity();
constexpr Transform Shift(float x, float y) { return {1, 0, x, 0, 1, y, 0, 0, 1}; }

TEST(FrameGrids, MapToTheOutput) {
  Transform to_frame[2][2] = {{Shift(3, 4), Shift(5, 6)}, {}};
  Transform from_frame[2][2] = {{Shift(-3, -4), Shift(-5, -6)}, {}};
  float* const to[] = {to_frame[0][0].m, to_frame[1][0].m};
  float* const from[] = {from_frame[0][0].m, from_frame[1][0].m};
  // The crop is 1600 by 960 for an output of 640 by 480. The ratios are 2.5 and 2, and the smaller
  // serves both axes. Output x maps to 2x + 10 in the reference, and a frame shift of 5 makes that
  // 2x + 15.
  vdMapFrameGridsToOutput(from, to, 2, 1, 10, 1609, 20, 979, 640, 480, 2, 1);
  EXPECT_EQ(to_frame[0][1], (Transform{2, 0, 15, 0, 2, 26, 0, 0, 1}));
  EXPECT_EQ(to_frame[1][1], (Transform{2, 0, 10, 0, 2, 20, 0, 0, 1}));
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(from_frame[i / 2][i % 2] * to_frame[i / 2][i % 2], kIdentity);
}

TEST(FrameGrids, ValidRectangleOnlyShrinks) {
  // Ordered left, right, top, bottom; successive calls keep narrowing the same values.
  std::array<int, 4> bounds = {0, 999, 0, 799};
  const auto update = [&](int cell, const Transform& motion, float tolerance) {
    Transform grid[6];
    std::ranges::fill(grid, kIdentity);
    grid[cell] = motion;
    return vdUpdateCommonValidRect(grid[0].m, 3, 2, 1000, 800, &bounds[0], &bounds[1], &bounds[2],
                                   &bounds[3], tolerance);
  };
  EXPECT_EQ(update(0, kIdentity, 0), 0);
  // A refused motion returns 0 and leaves the bounds alone.
  EXPECT_EQ(update(3, Shift(30, 0), 0.05f), 0);
  // Cell 1 is in the middle of the top row, so its sideways shift touches no edge; only 2.5
  // counts, rounded up to 3.
  EXPECT_EQ(update(1, Shift(30, 2.5f), 0.05f), 1);
  EXPECT_EQ(update(3, Shift(7, -4), 0.05f), 1);
  // The bottom right corner gives 999 - 0.01 * 799 = 991.01, hence 991.
  EXPECT_EQ(update(5, {1, -0.01f, 0, 0, 1, 0}, 0.05f), 1);
  EXPECT_EQ(bounds, (std::array{7, 991, 3, 795}));
}

}  // namespace
}  // namespace vxcam::test
