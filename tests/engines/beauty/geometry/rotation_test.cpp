/*
 * Covers integer square roots, angles between box centres, turning points and turning whole
 * planes. The central rule is that a pixel of a turned plane must land where FbRotatePoint sends
 * its coordinates, so planes and landmarks stay aligned. Exact integers are expected throughout,
 * including the direction in which halves round.
 */
#include "engines/beauty/geometry/plane_rotation.h"
#include "engines/beauty/geometry/points.h"
#include "tests/support/scenes.h"
#include "tests/support/test_heap.h"

namespace vxcam::beauty {
namespace {

using test::TestPlane;

TEST(Points, RootsAnglesAndTurns) {
  // These squares lie just below 2^63, where a double cannot tell neighbouring integers apart, so
  // a plain floating-point root may be off by one.
  EXPECT_EQ(ISqrt64(Square(uint64_t{3037000499}) - 1), 3037000498u);
  EXPECT_EQ(ISqrt64(Square(uint64_t{3037000499})), 3037000499u);
  for (auto [to, angle] : {std::pair<FbPoint, int>{{30, 0}, 0},
                           {{0, 30}, 90},
                           {{-30, 0}, 180},
                           {{0, -30}, -90},
                           {{30, 30}, 45},
                           {{-40, -30}, -143},
                           {{0, 0}, 7}}) {
    // The last argument is returned when no direction exists: the centres coincide, or, as checked
    // after the loop, a box is empty.
    const Bearing bearing = FbRectCentresAngle({0, 0, 10, 10}, {to.x, to.y, 10, 10}, 7);
    EXPECT_EQ(bearing.angle, angle);
    EXPECT_EQ(bearing.distance, int(std::hypot(to.x, to.y)));
  }
  EXPECT_EQ(FbRectCentresAngle({0, 0, 0, 10}, {30, 0, 10, 10}, 7).angle, 7);
  // A positive angle moves a point on the right upward, since y grows downward. The angles above
  // run the other way, with a box below at 90.
  EXPECT_EQ(FbRotatePoint({10, 0}, {}, 90), (FbPoint{0, -10}));
  EXPECT_EQ(FbRotatePoint({10, 0}, {}, 630), (FbPoint{0, 10}));
  EXPECT_EQ(FbRotatePoint({6, 5}, {5, 5}, 30), (FbPoint{6, 4}));  // half a pixel rounds away
}

TEST(PlaneRotation, PixelsFollowTheirPoints) {
  test::TestHeap heap;
  TestPlane plane(41, 31, 10);
  // The mark is 3 pixels wide, so its centre (33, 5) still reads 200 when the turned position is
  // rounded.
  FillPlane(plane.view().Crop({32, 4, 3, 3}), 200);
  OwnedPlane turned;
  for (int angle : {0, 17, 90, -135, 180, 1000}) {
    ASSERT_EQ(FbRotatePlane(&heap, plane, angle, turned), kFbOk);
    const Plane view = turned.view();
    const FbPoint mark = FbRotatePoint({33 - 20, 5 - 15}, {}, angle);
    EXPECT_EQ(view.At(view.width / 2 + mark.x, view.height / 2 + mark.y), 200) << angle;
    // Oblique turns leave corners the source does not cover, filled with 0. Quarter turns cover
    // everything and keep the background of 10.
    EXPECT_EQ(view.At(0, 0), angle % 90 ? 0 : 10) << angle;
    if (angle == 90) {
      EXPECT_EQ(view.bounds(), (FbRect{0, 0, 31, 41}));
    }
  }
  EXPECT_EQ(FbRotatePlane(&heap, {}, 0, turned), kFbBadArgument);
  // The previous result must be released on failure, not left for the caller to mistake for a new
  // one.
  EXPECT_FALSE(turned);
  heap.FailAllocation(0);
  EXPECT_EQ(FbRotatePlane(&heap, plane, 0, turned), kFbNoMemory);
}

TEST(PlaneRotation, QuarterTurnWalksDownColumns) {
  auto source = TestPlane::FromRows({{1, 2, 3}, {4, 5, 6}});
  TestPlane turned(3, 2);
  // Each pair is a start and a step. The source column begins at 2 and drops by 2 per output row;
  // the source row grows by 1 per output column. The third column would need row 2, so the last
  // row repeats: 3, 6, 6.
  FbResampleTransposed(ChannelOf(source), {2 * kOneQ16, -2 * kOneQ16}, {0, kOneQ16}, turned);
  EXPECT_EQ(turned, TestPlane::FromRows({{3, 6, 6}, {1, 4, 4}}));
}

}  // namespace
}  // namespace vxcam::beauty
