/*
 * Builds the meshes that let a make-up template follow an eye, and maps points between matching
 * triangles. A layout gives the point counts and slot positions for one kind of mesh; the same
 * placing code then fills those slots from a face, with a frame sized and turned by the eye
 * corners, or from a template, with its border as the frame. Since a slot means the same place in
 * both, a triangle picked by its indices has a counterpart on the other side. Contours must be in
 * place before the meshes are.
 */
#include "engines/beauty/geometry/eye_mesh.h"

#include "engines/beauty/geometry/catmull_rom.h"
#include "engines/beauty/geometry/points.h"

namespace vxcam::beauty {
namespace {

// Indices count positions in the list from ListSlots, not landmark slots. Here 0 to 7 are the
// upper row, 8 the outer anchor, 9 the left corner, 10 to 15 the upper lid, 16 the right corner,
// 17 to 22 the lower lid and 23 to 30 the lower row. Table A joins the outer anchor to the left
// corner, table B to the right one. Triangles wind in either direction.
constexpr MeshTriangle FbEyeMeshTrianglesA[kMostMeshTriangles] = {
    {0, 8, 9},    {0, 9, 1},    {1, 9, 10},   {1, 10, 2},   {2, 10, 11},  {2, 11, 3},
    {3, 11, 12},  {3, 12, 4},   {4, 12, 13},  {4, 13, 5},   {5, 13, 14},  {5, 14, 6},
    {6, 14, 15},  {6, 15, 7},   {7, 15, 16},  {9, 10, 17},  {10, 17, 11}, {11, 17, 18},
    {11, 18, 12}, {12, 18, 19}, {12, 19, 13}, {13, 19, 20}, {13, 20, 14}, {14, 20, 21},
    {14, 21, 15}, {15, 21, 22}, {15, 16, 22}, {8, 9, 23},   {9, 23, 24},  {9, 17, 24},
    {17, 24, 25}, {17, 18, 25}, {18, 25, 26}, {18, 19, 26}, {19, 26, 27}, {19, 20, 27},
    {20, 27, 28}, {20, 21, 28}, {21, 28, 29}, {21, 22, 29}, {22, 29, 16}, {16, 29, 30}};
constexpr MeshTriangle FbEyeMeshTrianglesB[kMostMeshTriangles] = {
    {0, 9, 10},   {0, 10, 1},   {1, 10, 11},  {1, 11, 2},   {2, 11, 12},  {2, 12, 3},
    {3, 12, 13},  {3, 13, 4},   {4, 13, 14},  {4, 14, 5},   {5, 14, 15},  {5, 15, 6},
    {6, 15, 16},  {6, 16, 7},   {7, 8, 16},   {9, 10, 17},  {10, 17, 11}, {11, 17, 18},
    {11, 18, 12}, {12, 18, 19}, {12, 19, 13}, {13, 19, 20}, {13, 20, 14}, {14, 20, 21},
    {14, 21, 15}, {15, 21, 22}, {15, 16, 22}, {9, 23, 24},  {9, 24, 17},  {17, 24, 18},
    {18, 24, 25}, {18, 25, 19}, {19, 25, 26}, {19, 26, 20}, {20, 26, 27}, {20, 27, 21},
    {21, 27, 28}, {21, 28, 22}, {22, 28, 29}, {22, 16, 29}, {16, 29, 30}, {16, 8, 30}};
// The same scheme with fewer points: upper row 0 to 4, outer anchor 5, left corner 6, upper lid 7
// to 9, right corner 10, lower lid 11 to 13, lower row 14 to 18.
constexpr MeshTriangle kShadowTrianglesA[] = {
    {0, 5, 6},    {0, 6, 1},    {1, 6, 7},    {1, 7, 2},   {2, 7, 8},    {2, 8, 3},    {3, 8, 9},
    {3, 9, 4},    {4, 9, 10},   {6, 7, 11},   {7, 11, 8},  {8, 11, 12},  {8, 12, 9},   {9, 12, 13},
    {9, 10, 13},  {5, 6, 14},   {6, 14, 15},  {6, 11, 15}, {11, 15, 16}, {11, 12, 16}, {12, 16, 17},
    {12, 13, 17}, {13, 17, 10}, {10, 17, 18}, {4, 10, 18}};
constexpr MeshTriangle kShadowTrianglesB[] = {
    {0, 6, 7},    {0, 7, 1},    {1, 7, 8},    {1, 8, 2},   {2, 8, 9},    {2, 9, 3},    {3, 9, 10},
    {3, 10, 4},   {4, 5, 10},   {0, 6, 14},   {6, 7, 11},  {7, 11, 8},   {8, 11, 12},  {8, 12, 9},
    {9, 12, 13},  {9, 10, 13},  {6, 14, 15},  {6, 15, 11}, {11, 15, 12}, {12, 15, 16}, {12, 16, 13},
    {13, 16, 17}, {13, 10, 17}, {10, 17, 18}, {10, 5, 18}};

// Each block of slots starts where the one before it ends, so a new count moves all later blocks.
// An eye takes 29 derived slots for lashes and 17 for shadow; its corners belong to the contour
// and are not among them.
struct MeshLayout {
  constexpr int UpperLid(Eye eye) const { return SlotsOf(eye).first_derived; }
  constexpr int LowerLid(Eye eye) const { return UpperLid(eye) + lid_points; }
  constexpr int UpperRow(Eye eye) const { return LowerLid(eye) + lid_points; }
  constexpr int OuterAnchor(Eye eye) const { return UpperRow(eye) + row_anchors; }
  constexpr int LowerRow(Eye eye) const { return OuterAnchor(eye) + 1; }

  int lid_points;
  int row_anchors;
  // How far the frame on a face lies from the eye's corners, when these are `eye_width` apart.
  struct {
    // Proportions, scaled by the real width of the eye. For an eye 50 pixels wide the lash frame
    // reaches 11 outward, 29 up and 17 down, as the division drops fractions.
    int eye_width, outward, inward, up, down;
  } reach;
};

constexpr MeshLayout LayoutOf(MeshKind kind) {
  return kind == MeshKind::kLashes ? MeshLayout{6, 8, {100, 23, 0, 58, 35}}
                                   : MeshLayout{3, 5, {313, 200, 80, 280, 140}};
}

// The slots in the order that the triangles count them, roughly from top to bottom.
template <MeshKind kKind>
constexpr auto ListSlots(Eye eye) {
  constexpr MeshLayout kLayout = LayoutOf(kKind);
  // The 3 stands for the two corners and the outer anchor. The order of the appends below is what
  // the triangle tables are numbered by, so neither can change alone.
  std::array<uint8_t, 2 * (kLayout.lid_points + kLayout.row_anchors) + 3> slots = {};
  int size = 0;
  const auto append = [&](int first, int count) {
    for (int i = 0; i < count; ++i) slots[size++] = uint8_t(first + i);
  };
  append(kLayout.UpperRow(eye), kLayout.row_anchors);
  append(kLayout.OuterAnchor(eye), 1);
  append(SlotsOf(eye).left_corner(), 1);
  append(kLayout.UpperLid(eye), kLayout.lid_points);
  append(SlotsOf(eye).right_corner(), 1);
  append(kLayout.LowerLid(eye), kLayout.lid_points);
  append(kLayout.LowerRow(eye), kLayout.row_anchors);
  return slots;
}

constexpr auto FbEyeMeshPointIndices = ListSlots<MeshKind::kLashes>(Eye::kLeft);
constexpr auto FbEyeMeshPointIndicesB = ListSlots<MeshKind::kLashes>(Eye::kRight);
constexpr auto kShadowSlotsA = ListSlots<MeshKind::kShadow>(Eye::kLeft);
constexpr auto kShadowSlotsB = ListSlots<MeshKind::kShadow>(Eye::kRight);

void PlaceLids(const MeshLayout& layout, Eye eye, Landmarks& points) {
  CurvePoints(points, SlotsOf(eye).upper_lid, layout.UpperLid(eye), layout.lid_points);
  CurvePoints(points, SlotsOf(eye).lower_lid, layout.LowerLid(eye), layout.lid_points);
}

void PlaceRow(FbPoint first, FbPoint last, std::span<FbPoint> row) {
  const int gaps = int(row.size()) - 1;
  for (int i = 0; i < gaps; ++i) {
    // The step is cut to a whole number: with 7 gaps it is 9362, and seven steps make 65534, just
    // short of one. The last point is therefore copied instead of computed.
    const int64_t share = kOneQ16 / gaps * i;
    row[i] = {int(RoundShiftAway((kOneQ16 - share) * first.x + share * last.x, 16)),
              int(RoundShiftAway((kOneQ16 - share) * first.y + share * last.y, 16))};
  }
  row.back() = last;
}

struct Frame {
  FbPoint upper_left, upper_right, outer, lower_left, lower_right;
};

void PlaceAnchors(const MeshLayout& layout, Eye eye, const Frame& frame, Landmarks& points) {
  const auto row = [&](int first) { return std::span(points).subspan(first, layout.row_anchors); };
  PlaceRow(frame.upper_left, frame.upper_right, row(layout.UpperRow(eye)));
  points[layout.OuterAnchor(eye)] = frame.outer;
  PlaceRow(frame.lower_left, frame.lower_right, row(layout.LowerRow(eye)));
}

// Both eyes are turned by the left eye's angle, which keeps their frames parallel, but each is
// scaled by the distance between its own corners. Level left eye corners at (100, 200) and (200,
// 200) give a lash frame from (77, 142) to (200, 235) with the outer anchor at (77, 200).
Frame FrameOnFace(const MeshLayout& layout, Eye eye, const Landmarks& landmarks) {
  constexpr EyeSlots kGuide = SlotsOf(Eye::kLeft);
  const Rotation levelling = Rotation::Counterclockwise(
      FbVectorAngle(landmarks[kGuide.left_corner()], landmarks[kGuide.right_corner()]));
  const FbPoint left = landmarks[SlotsOf(eye).left_corner()];
  const FbPoint right = landmarks[SlotsOf(eye).right_corner()];
  const int width = Distance(left, right);
  const auto& reach = layout.reach;
  // Steps from a corner in the eye's own directions, `along` to the right and `across` downward,
  // and turns the step into image axes.
  const auto away = [&](FbPoint corner, int along, int across) -> FbPoint {
    const int u = along * width / reach.eye_width;
    const int v = across * width / reach.eye_width;
    return {corner.x + TimesQ16(u, levelling.cos_q16) + TimesQ16(v, levelling.sin_q16),
            corner.y + TimesQ16(v, levelling.cos_q16) - TimesQ16(u, levelling.sin_q16)};
  };
  // The outer side is the left one for the left eye and the right one for the right eye, so the
  // reaches swap sides and the leftward one is negated.
  const int leftward = eye == Eye::kLeft ? -reach.outward : -reach.inward;
  const int rightward = eye == Eye::kLeft ? reach.inward : reach.outward;
  return {away(left, leftward, -reach.up), away(right, rightward, -reach.up),
          eye == Eye::kLeft ? away(left, leftward, 0) : away(right, rightward, 0),
          away(left, leftward, reach.down), away(right, rightward, reach.down)};
}

void PlaceAnchorsOnFace(const MeshLayout& layout, Landmarks& landmarks) {
  for (const Eye eye : kBothEyes) {
    PlaceAnchors(layout, eye, FrameOnFace(layout, eye, landmarks), landmarks);
  }
}

int32_t Saturate(int64_t value) {
  return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// For a triangle without area, where weights would divide by zero. Each axis is interpolated
// separately along the first edge, or the second when the first has no length: x from 10 to 20
// onto 100 to 140 takes 15 to 120. An axis on which the edge does not advance yields the first
// corner of `to`, as do three equal points.
FbPoint MapAlongEdge(const Triangle& from, const Triangle& to, FbPoint point) {
  const int end = from[1] == from[0] ? 2 : 1;
  const auto map = [&](int32_t FbPoint::*axis) {
    const int run = from[end].*axis - from[0].*axis;
    const int64_t rise = int64_t{to[end].*axis - to[0].*axis} * (point.*axis - from[0].*axis);
    return Saturate(int64_t{to[0].*axis} * kOneQ16 + (run ? rise * kOneQ16 / run : 0));
  };
  return {map(&FbPoint::x), map(&FbPoint::y)};
}

// Twice the signed area.
int64_t Area(FbPoint a, FbPoint b, FbPoint c) {
  return int64_t{b.y - c.y} * (a.x - c.x) + int64_t{c.x - b.x} * (a.y - c.y);
}

}  // namespace

// Slots and triangles must come from the same kind and eye. The spans refer to tables of static
// lifetime, so the result can be kept.
EyeMesh MeshOf(MeshKind kind, Eye eye) {
  if (kind == MeshKind::kLashes) {
    return eye == Eye::kLeft ? EyeMesh{FbEyeMeshPointIndices, FbEyeMeshTrianglesA}
                             : EyeMesh{FbEyeMeshPointIndicesB, FbEyeMeshTrianglesB};
  }
  return eye == Eye::kLeft ? EyeMesh{kShadowSlotsA, kShadowTrianglesA}
                           : EyeMesh{kShadowSlotsB, kShadowTrianglesB};
}

void PlaceMeshOnFace(MeshKind kind, Landmarks& landmarks) {
  for (const Eye eye : kBothEyes) PlaceLids(LayoutOf(kind), eye, landmarks);
  PlaceAnchorsOnFace(LayoutOf(kind), landmarks);
}

// The frame ends on the last pixel, not past it: a template of 400 by 200 has its lower right
// corner at (399, 199) and the right eye's outer anchor at (399, 100).
void PlaceMeshOnTemplate(MeshKind kind, Eye eye, int width, int height, Landmarks& points) {
  const int right = width - 1;
  const int bottom = height - 1;
  const FbPoint outer = {eye == Eye::kLeft ? 0 : right, height / 2};
  PlaceLids(LayoutOf(kind), eye, points);
  PlaceAnchors(LayoutOf(kind), eye, {{0, 0}, {right, 0}, outer, {0, bottom}, {right, bottom}},
               points);
}

void FbEyeAnchorPoints(Landmarks& landmarks) {
  PlaceAnchorsOnFace(LayoutOf(MeshKind::kLashes), landmarks);
}

// Weighs the corners of `to` by the areas that the point forms with the edges of `from`; the signs
// cancel in the division, so the winding does not matter. With `from` (0, 0), (10, 0), (0, 10) and
// `to` twice as large, the point (5, 0) has weights of one half, one half and zero and lands on
// (10, 0). Points outside get negative weights and are extrapolated.
FbPoint FbTriangleMapPoint(const Triangle& from, const Triangle& to, FbPoint point) {
  constexpr int64_t kOneQ20 = 1 << 20;
  static constexpr int64_t kMaxWeight = kOneQ20 << 20;  // keeps a sliver's products in 64 bits
  const int64_t area = Area(from[0], from[1], from[2]);
  if (area == 0) return MapAlongEdge(from, to, point);
  const auto weight = [area](int64_t part) {
    return std::clamp(part * kOneQ20 / area, -kMaxWeight, kMaxWeight);
  };
  const int64_t a = weight(Area(point, from[1], from[2]));
  const int64_t b = weight(Area(from[0], point, from[2]));
  // Taken as the remainder so that the weights add up to exactly one despite the divisions;
  // otherwise an offset shared by all corners of `to` would be scaled slightly.
  const int64_t c = kOneQ20 - a - b;
  // Weights in Q20 times whole pixels give Q20, and the shift by 4 leaves Q16.
  return {Saturate(RoundShiftAway(a * to[0].x + b * to[1].x + c * to[2].x, 4)),
          Saturate(RoundShiftAway(a * to[0].y + b * to[1].y + c * to[2].y, 4))};
}

}  // namespace vxcam::beauty
