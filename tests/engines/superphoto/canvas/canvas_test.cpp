// Rendering the canvas, and the crop that two frames share.
#include <array>
#include <cmath>
#include <numeric>

#include "tests/support/fault_injection.h"
#include "tests/support/scenes.h"
#include "vxcam/superphoto_canvas.h"

namespace vxcam::test {
namespace {

using Matrix = std::array<float, 9>;
using Box = std::array<int, 4>;

// Matrices are stored row by row, with the offsets at indices 2 and 5.
constexpr Matrix Shift(float x, float y) { return {1, 0, x, 0, 1, y, 0, 0, 1}; }
constexpr Matrix kIdentity = Shift(0, 0);

TEST(Canvas, ProjectionTakesAZeroDepthAsOne) {
  float x, y;
  // The rows give 9, 8 and a depth of 2, hence (4.5, 4). The point (1, 2) below has depth 0 and
  // comes back undivided as (5, 8).
  vdProjectPoint(Matrix{2, 1, 1, 0, 3, 2, 1, 0, -1}.data(), 3, 2, &x, &y);
  EXPECT_EQ(std::pair(x, y), std::pair(4.5f, 4.f));
  vdProjectPoint(Matrix{2, 1, 1, 0, 3, 2, 1, 0, -1}.data(), 1, 2, &x, &y);
  EXPECT_EQ(std::pair(x, y), std::pair(5.f, 8.f));
}

// Renders a ramp at half scale from (2, 1), shifted so that the last columns fall outside.
template <typename T, typename Warp>
void ExpectRampRendered(int samples, Warp warp) {
  const auto level = [](double x, double y, int c) { return 8 * x + 16 * y + c; };
  const auto source = TestPlaneOf<T>::Generate(
      8 * samples, 6, [&](int i, int y) { return level(i / samples, y, i % samples); });
  TestPlaneOf<T> out(8 * samples, 6, 7);
  int width = 0, height = 0;
  float ratio = 0;
  EXPECT_EQ(warp(source.data(), out.data(), 8, 6, &width, &height, Shift(2, 0).data(), 2, 6, 1, 4,
                 &ratio),
            0);
  // The ratio is one of areas: the 4 x 3 crop over the 8 x 6 output is 12 / 48.
  EXPECT_EQ(std::tuple(width, height, ratio), std::tuple(8, 6, 0.25f));
  EXPECT_EQ(out, TestPlaneOf<T>::Generate(8 * samples, 6, [&](int i, int y) {
              const int x = i / samples, c = i % samples;
              // Output column x reads source column 2 + x / 2 + 2. Column 6 thus lands on 7, the
              // last one, and already counts as outside. Alpha is 255 even there and never the
              // source's value.
              return c == 3 ? 255 : x < 6 ? level(4 + x / 2.0, 1 + y / 2.0, c) : 0;
            }));
}

TEST(Canvas, RendersInterleavedLayouts) {
  ExpectRampRendered<uint8_t>(3, vdWarpPerspectiveRGB24);
  ExpectRampRendered<uint8_t>(4, vdWarpPerspectiveRGBA);
  // This function takes the address of the output pointer. Here that pointer has a buffer; the
  // next test leaves it null.
  ExpectRampRendered<uint16_t>(3, [](const uint16_t* source, uint16_t* out, auto... rest) {
    return vdWarpPerspectiveRGB16(source, &out, rest...);
  });
}

TEST(Canvas, AllocatesAMissingOutput) {
  const TestPlaneOf<uint16_t> source(6, 2, 40000);
  uint16_t* out = nullptr;
  int width, height;
  float ratio;
  const auto warp = [&] {
    return vdWarpPerspectiveRGB16(source.data(), &out, 2, 2, &width, &height, kIdentity.data(), 0,
                                  2, 0, 2, &ratio);
  };
  {
    // The inner scope ends the fault before the second call, which allocates the buffer that the
    // test then frees.
    const ScopedFault fault(Fault::kAllocation, 0);
    EXPECT_EQ(warp(), 66);
  }
  ASSERT_EQ(warp(), 0);
  EXPECT_EQ(out[2], 40000);
  free(out);
}

TEST(Canvas, RendersInterleavedPairs) {
  const auto source = TestPlane::FromRows(
      {{10, 100, 20, 200, 30, 110, 40, 220}, {30, 120, 40, 220, 50, 130, 60, 240}});
  TestPlane out(8, 2, 7);
  float ratio;
  // Half a step each way averages four neighbours: luma 10, 20, 30 and 40 gives 25, and chroma
  // 100, 110, 120 and 130 gives 115. At the right edge the last column repeats, so 40 and 60 give
  // 50. The second output row falls below the source and becomes 0.
  vdWarpPerspectiveYUYV(source.data(), out.data(), 4, 2, Shift(0.5f, 0.5f).data(), 0, 4, 0, 2,
                        &ratio);
  EXPECT_EQ(out,
            TestPlane::FromRows({{25, 115, 35, 220, 45, 120, 50, 230}, {0, 0, 0, 0, 0, 0, 0, 0}}));
  // Pairs move as units here. The second one starts at x = 2, reads x = 1 and copies the whole
  // pair that holds it; the first reads -1 and is blank.
  vdWarpPerspectiveYUYVNearest(source.data(), out.data(), 4, 2, Shift(-1, 0).data(), 0, 4, 0, 2,
                               &ratio);
  EXPECT_EQ(out.RowValues(0), (std::vector<uint8_t>{0, 0, 0, 0, 10, 100, 20, 200}));
}

TEST(Canvas, MapTablesRepeatThePairWarp) {
  std::vector<uint32_t> source(320 * 480), mapped(source.size()), direct(source.size());
  std::iota(source.begin(), source.end(), 0);  // so that pair 0 is also the outside value
  const Matrix matrices[] = {{1, 0.1f, -9, -0.1f, 1, 20, 1e-4f, 0, 1}, Shift(3, -2)};
  // The tables are kept between calls, so they must be built before they are applied. The second
  // matrix fills table 0, and the first the one that 7 selects.
  vdBuildWarpMapTables(matrices[1].data(), matrices[0].data(), 10, 650, 5);
  for (const int table : {0, 7}) {
    float ratio;
    vdApplyWarpMapTable(source.data(), mapped.data(), table);
    vdWarpPerspectiveYUYVNearest(reinterpret_cast<uint8_t*>(source.data()),
                                 reinterpret_cast<uint8_t*>(direct.data()), 640, 480,
                                 matrices[table != 0].data(), 10, 650, 5, 485, &ratio);
    EXPECT_TRUE(mapped == direct);
  }
}

Box CommonCrop(const Matrix& a, const Matrix& b) {
  Box box;
  vdFindCommonCropRect(a.data(), b.data(), 120, 90, 120, 90, &box[0], &box[1], &box[2], &box[3]);
  return box;
}

TEST(CommonCrop, UprightFramesGiveTheirOverlap) {
  EXPECT_EQ(CommonCrop(kIdentity, kIdentity), (Box{0, 120, 0, 90}));
  // An overlap 108 wide keeps the 4 : 3 shape at 81 high, centred in 90 as 5 to 86. In the next
  // case 82 high allows a width of 109.
  EXPECT_EQ(CommonCrop(kIdentity, Shift(12, 0)), (Box{12, 120, 5, 86}));
  EXPECT_EQ(CommonCrop(kIdentity, Shift(0, 8)), (Box{6, 115, 8, 90}));
  EXPECT_EQ(CommonCrop(kIdentity, Shift(200, 0)), (Box{0, 0, 0, 0}));

  Box box;
  vdGetCanvasBoundingBox(kIdentity.data(), Shift(-5.5f, 8).data(), 120, 90, 60, 100, &box[0],
                         &box[1], &box[2], &box[3]);
  // The left edge of -5.5 is cut toward zero, and the bottom is 100 + 8.
  EXPECT_EQ(box, (Box{-5, 120, 0, 108}));
}

TEST(CommonCrop, TiltedFramesGiveALargeRectangleInsideBoth) {
  for (const float angle : {0.4f, -0.4f}) {
    const float c = std::cos(angle), s = std::sin(angle);
    const auto [x0, x1, y0, y1] =
        CommonCrop({c, -s, 0, s, c, 0, 0, 0, 1}, {c, -s, 2, s, c, 2, 0, 0, 1});
    EXPECT_GE(x1 - x0, 78);  // 83 fits one frame
    EXPECT_NEAR(y1 - y0, (x1 - x0) * 0.75, 1);
    for (int i = 0; i < 8; ++i) {
      const int shift = i & 4 ? 2 : 0, x = (i & 1 ? x1 : x0) - shift, y = (i & 2 ? y1 : y0) - shift;
      // Subtracting the shift and applying the transposed rotation takes each corner back into its
      // frame, whose centre is (60, 45). The limits let x run from -1.5 to 121.5 and y from -1.5
      // to 91.5, which leaves room for rounded corners.
      EXPECT_NEAR(c * x + s * y, 60, 61.5);
      EXPECT_NEAR(c * y - s * x, 45, 46.5);
    }
  }
}

}  // namespace
}  // namespace vxcam::test
