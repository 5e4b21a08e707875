/*
 * Checks facial landmarks and what is built from them: bounds and ordering, lip crossings, curves
 * along the eyelids, and the triangle meshes around the eyes. Most tests start from the two
 * synthetic eyes of UprightEyes, change one slot or roll the whole set, and compare exact points.
 * Derived points go into slots from 100 upward of the same Landmarks, so the source contours must
 * be in place before a mesh or curve is computed.
 */
#include <gtest/gtest.h>

#include <set>

#include "engines/beauty/geometry/catmull_rom.h"
#include "engines/beauty/geometry/eye_mesh.h"
#include "engines/beauty/geometry/points.h"

namespace vxcam::beauty {
namespace {

// The eyes mirror each other about x = 250. Slots 12 to 17 run from the inner corner along the
// lower lid to the outer corner and back along the upper lid; slots 18 to 23 take the upper lid
// first. The remaining points stay at (0, 0).
Landmarks UprightEyes() {
  FbPoint points[24] = {};
  const FbPoint contours[] = {{200, 200}, {170, 212}, {130, 212}, {100, 200},
                              {130, 180}, {170, 180}, {300, 200}, {330, 180},
                              {370, 180}, {400, 200}, {370, 212}, {330, 212}};
  std::ranges::copy(contours, points + 12);
  return LoadLandmarks({.landmarks = points, .landmark_count = 24});
}

// The argument is a copy, so the caller's points survive the turn in place. The sign is negated
// because FbRotatePoints turns the opposite way to a face's roll.
Landmarks Rolled(Landmarks landmarks, int roll) {
  FbRotatePoints(landmarks, {250, 250}, -roll, landmarks);
  return landmarks;
}

TEST(Landmarks, OnlyEyesAndLipsMustLieInTheImage) {
  EXPECT_FALSE(FbLandmarksInImage(LoadLandmarks({.landmark_count = 62}), 500, 500));
  for (int slot = 0; slot < 70; ++slot) {
    Landmarks landmarks = UprightEyes();
    // In an image 500 high the last valid row is 499, so 500 is the first value outside.
    landmarks[slot].y = 500;
    const bool matters =
        (slot >= 12 && slot < 24) || (slot >= 32 && slot < 44) || (slot >= 62 && slot < 68);
    EXPECT_EQ(FbLandmarksInImage(landmarks, 500, 500), !matters) << slot;
  }
  // Bounds count both end pixels: rows 180 to 212 give 33. The outer corner at 400 is cut by the
  // image width, leaving 390 - 100 = 290 columns.
  EXPECT_EQ(FbLandmarkBounds(390, 500, kEyeContours, UprightEyes()), (FbRect{100, 180, 290, 33}));
}

TEST(Landmarks, OrderIsJudgedUpright) {
  const FbFace face = {.rect = {100, 100, 300, 300},
                       .eyes = {{290, 140, 20, 20}, {290, 340, 20, 20}}};
  // The face's centre is also the pivot used by Rolled, and a quarter turn loses nothing to
  // rounding, so turning the points upright must restore them exactly.
  const Landmarks rolled = Rolled(UprightEyes(), 90);
  EXPECT_FALSE(FbLandmarksOrdered(rolled));
  EXPECT_EQ(FbFaceUprightLandmarks(face, rolled), UprightEyes());
  EXPECT_TRUE(FbLandmarksOrdered(UprightEyes()));
  // Each move makes a point level with a neighbour instead of passing it: slot 16 at x = 100 ties
  // with the corner in slot 15. Ties must already count as out of order.
  for (auto [slot, point] : {std::pair<int, FbPoint>{16, {100, 180}},
                             {13, {130, 212}},
                             {17, {170, 212}},
                             {22, {370, 180}},
                             {21, {370, 200}},
                             {12, {300, 200}}}) {
    Landmarks landmarks = UprightEyes();
    landmarks[slot] = point;
    EXPECT_FALSE(FbLandmarksOrdered(landmarks)) << slot;
  }
}

TEST(Landmarks, CrossingsLieBetweenTheLips) {
  for (const bool on_its_side : {false, true}) {
    const auto at = [=](int x, int y) { return on_its_side ? FbPoint{y, x} : FbPoint{x, y}; };
    Landmarks landmarks = {};
    landmarks[32] = at(10, 50);
    landmarks[38] = at(90, 50);
    landmarks[35] = at(48, 30);
    landmarks[41] = at(52, 70);
    // Only the points closest to 50 on either side matter: halfway between (47, 40) and (53, 45)
    // the curve is at 42.5, kept as 42. The outer points at 99 would spoil the result if they were
    // used. A single point, as in the other curve, cannot be crossed.
    const FbPoint between[] = {at(46, 99), at(47, 40), at(53, 45), at(54, 99)};
    const FbPoint below[] = {at(50, 70)};
    FbPoint a = {};
    FbPoint b = {};
    // Slot 42 was never set, so there is no line to cross and the result stays zero.
    FbCurveCrossings(landmarks, 35, 42, between, below, a, b);
    EXPECT_EQ(a, FbPoint{});
    FbCurveCrossings(landmarks, 35, 41, between, below, a, b);
    EXPECT_EQ(std::pair(a, b), std::pair(at(50, 42), FbPoint{}));
  }
}

TEST(CatmullRom, SpreadsPointsBetweenTheEnds) {
  std::array<FbPoint, 5> points;
  FbCatmullRomPoints({{{0, 0}, {10, 0}, {20, 0}, {30, 0}}}, points);
  EXPECT_EQ(points, (std::array<FbPoint, 5>{{{4, 0}, {10, 0}, {15, 0}, {20, 0}, {26, 0}}}));
  // Coinciding control points leave no distance to divide by; the curve must collapse to that
  // point.
  FbCatmullRomPoints({{{7, 8}, {7, 8}, {7, 8}, {7, 8}}}, points);
  EXPECT_EQ(std::ranges::count(points, FbPoint{7, 8}), 5);

  Landmarks six = UprightEyes();
  Landmarks three = six;
  FbCurvePoints6(six, SlotsOf(Eye::kLeft).upper_lid, 100);
  FbCurvePoints3(three, SlotsOf(Eye::kLeft).upper_lid, 100);
  EXPECT_EQ(three[101], (FbPoint{150, 178}));
  // Six points fill slots 100 to 105 and three fill 100 to 102; the next slot must remain absent.
  EXPECT_TRUE(IsPresent(six[105]) && !IsPresent(six[106]) && !IsPresent(three[103]));
}

TEST(EyeMesh, AnchorsFrameTheEyeAndTurnWithIt) {
  const struct {
    MeshKind kind;
    int slot;
    FbPoint point;
  } kCases[] = {{MeshKind::kLashes, 112, {77, 142}},  {MeshKind::kLashes, 113, {95, 142}},
                {MeshKind::kLashes, 120, {77, 200}},  {MeshKind::kLashes, 128, {200, 235}},
                {MeshKind::kLashes, 162, {300, 142}}, {MeshKind::kLashes, 170, {423, 200}},
                {MeshKind::kShadow, 106, {37, 111}},  {MeshKind::kShadow, 116, {225, 244}},
                {MeshKind::kShadow, 161, {463, 200}}, {MeshKind::kShadow, 163, {322, 244}}};
  for (const auto& [kind, slot, point] : kCases) {
    Landmarks upright = UprightEyes();
    Landmarks rolled = Rolled(upright, 90);
    PlaceMeshOnFace(kind, upright);
    // The rolled lashes go through FbEyeAnchorPoints directly, which must agree with the upright
    // result of PlaceMeshOnFace.
    kind == MeshKind::kLashes ? FbEyeAnchorPoints(rolled) : PlaceMeshOnFace(kind, rolled);
    EXPECT_EQ(upright[slot], point) << slot;
    EXPECT_EQ(Rolled(rolled, -90)[slot], point) << slot;
  }
}

// A wrong index anywhere makes triangles overlap or leaves a hole.
TEST(EyeMesh, TrianglesTileTheFrame) {
  for (const MeshKind kind : {MeshKind::kLashes, MeshKind::kShadow}) {
    for (const Eye eye : kBothEyes) {
      Landmarks points = UprightEyes();
      PlaceMeshOnFace(kind, points);
      const EyeMesh mesh = MeshOf(kind, eye);
      int doubled_area = 0;
      std::set<int> used;
      for (const MeshTriangle& triangle : mesh.triangles) {
        const auto corner = [&](int i) { return points[mesh.slots[triangle[i]]]; };
        const FbPoint a = corner(0), b = corner(1), c = corner(2);
        // Absolute areas are summed, so a triangle's winding does not matter. They are kept
        // doubled to stay whole numbers, and the frame uses width - 1 because its bounds include
        // both end pixels.
        doubled_area += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
        used.insert(triangle.begin(), triangle.end());
      }
      const FbRect frame = FbLandmarkBounds(999, 999, mesh.slots, points);
      EXPECT_EQ(doubled_area, 2 * (frame.width - 1) * (frame.height - 1));
      EXPECT_EQ(used.size(), mesh.slots.size());
    }
  }
}

TEST(EyeMesh, TrianglesMapPoints) {
  constexpr Triangle kTo = {{{10, 20}, {30, 20}, {10, 60}}};
  // Results are in Q16 and listed doubled, so halves can be written as integers. In the first case
  // (1, 2) lies 1/8 and 2/8 along the edges: x = 10 + 20/8 = 12.5, listed as 25. Flat triangles
  // follow the one edge that is left, and a single point maps to the target's first corner.
  const struct {
    Triangle from;
    FbPoint point;
    FbPoint doubled;
  } kCases[] = {{{{{0, 0}, {8, 0}, {0, 8}}}, {1, 2}, {25, 60}},
                {{{{0, 0}, {0, 8}, {8, 0}}}, {0, 8}, {60, 40}},
                {{{{0, 0}, {8, 0}, {4, 0}}}, {2, 5}, {30, 40}},
                {{{{0, 0}, {0, 0}, {0, 8}}}, {0, 2}, {20, 60}},
                {{{{3, 3}, {3, 3}, {3, 3}}}, {9, 9}, {20, 40}}};
  for (const auto& [from, point, doubled] : kCases) {
    EXPECT_EQ(FbTriangleMapPoint(from, kTo, point), (FbPoint{doubled.x << 15, doubled.y << 15}));
  }
  constexpr int kFar = kMaxCoordinate;
  // A nearly flat triangle and a distant point exceed 32 bits; the result must saturate, not wrap.
  EXPECT_EQ(FbTriangleMapPoint({{{0, 0}, {kFar, 1}, {1, 0}}}, kTo, {-kFar, kFar}).y, INT32_MIN);
}

}  // namespace
}  // namespace vxcam::beauty
