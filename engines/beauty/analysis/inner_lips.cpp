/*
 * Fills in the landmarks of the inner lip edges where a face has none. If the face has an
 * analysis, the mouth is searched for in the picture, and the two edges found there are cut at
 * each mouth column. Whatever is still empty is then placed on a spline through the mouth corners
 * and the slots already filled, so a failed search still gives a usable shape. The search must
 * come first, since its points shape the spline.
 */
#include "engines/beauty/analysis/inner_lips.h"

#include "engines/beauty/analysis/mouth_band.h"
#include "engines/beauty/analysis/mouth_patch.h"
#include "engines/beauty/geometry/face_records.h"
#include "engines/beauty/geometry/landmarks.h"
#include "engines/beauty/geometry/points.h"
#include "engines/beauty/geometry/spline.h"
#include "engines/beauty/image/linear_resize.h"
#include "platform/trace.h"

namespace vxcam::beauty {
namespace {

// One edge of the band, from rows of the patch to a point for each pixel of the mouth's width.
// Empty when the heap fails.
HeapArray<FbPoint> EdgeInImage(FbHeap* heap, const MouthPlace& place, std::span<int32_t> rows) {
  const auto [centre, width, height] = place.in_image;
  const auto depths = HeapArray<int32_t>::Allocate(heap, width);
  if (!depths) return {};
  // Patch rows become image pixels in place, so the caller's rows can be used only once. With step
  // 3, row 7 lies 21 pixels below the patch's top; for a mouth 60 high centred at y = 400 that is
  // 400 - 30 + 21 = 391 before the turn.
  for (int32_t& row : rows) row *= place.grid.step;
  FbResampleCurve(rows, depths.span());

  auto points = HeapArray<FbPoint>::Allocate(heap, width);
  if (!points) return {};
  for (int i = 0; i < points.size(); ++i) {
    points[i] = {centre.x - width / 2 + i, centre.y - height / 2 + depths[i]};
  }
  // The points were laid out as if the mouth were level; the opposite angle turns them back to its
  // slant in the picture.
  FbRotatePoints(points.span(), centre, -place.grid.angle, points.span());
  return points;
}

// A mouth that is not found leaves the slots empty, for the curve; one that could not be looked for
// gives kFbNoMemory.
FbStatus FindInPicture(FbHeap* heap, const PreparedImage& picture, const FbFace& face,
                       const FbMouthContourRecord& contours, Landmarks& landmarks) {
  if (!contours.valid || !FaceFits(face, picture.size)) return kFbOk;
  const std::optional<MouthPlace> place = LocateMouth(face, picture.size);
  if (!place) return kFbOk;

  OwnedPlane band;
  const auto top_rows = HeapArray<int32_t>::Allocate(heap, place->grid.width);
  const auto bottom_rows = HeapArray<int32_t>::Allocate(heap, place->grid.width);
  if (!top_rows || !bottom_rows) return kFbNoMemory;
  const FbStatus found = FindMouthBand(heap, picture.image, *place, contours, &band,
                                       top_rows.span(), bottom_rows.span());
  // Any other outcome, errors included, counts as a mouth that was not found and is left to the
  // curve.
  if (found != kFbOk) return found == kFbNoMemory ? kFbNoMemory : kFbOk;

  const HeapArray<FbPoint> top = EdgeInImage(heap, *place, top_rows.span());
  const HeapArray<FbPoint> bottom = EdgeInImage(heap, *place, bottom_rows.span());
  if (!top || !bottom) return kFbNoMemory;
  for (const MouthColumn& column : kMouthColumns) {
    // The edges are in image pixels, so the outer landmarks that pick the crossing must be too.
    FbCurveCrossings(landmarks, column.outer_top, column.outer_bottom, top.span(), bottom.span(),
                     landmarks[column.inner_top], landmarks[column.inner_bottom]);
  }
  return kFbOk;
}

// Puts the empty slots of one lip's edge on the curve through the corners and its other slots.
void Interpolate(Landmarks& landmarks, uint8_t MouthColumn::*edge) {
  const FbPoint left = landmarks[kMouthLeftCorner];
  const FbPoint right = landmarks[kMouthRightCorner];
  // Room for both corners and one slot per column, so the list cannot overflow. If no slot is
  // filled, only the corners remain, and both lips receive the same points.
  std::array<FbPoint, std::size(kMouthColumns) + 2> known = {left};
  size_t count = 1;
  for (const MouthColumn& column : kMouthColumns) {
    if (IsPresent(landmarks[column.*edge])) known[count++] = landmarks[column.*edge];
  }
  known[count++] = right;

  // The spline needs one coordinate as a function of the other, so it runs along the axis on which
  // the corners are farther apart. Corners at (100, 200) and (180, 210) give x; for a face on its
  // side, x and y change places.
  const bool along_x = std::abs(left.y - right.y) < std::abs(left.x - right.x);
  const auto points = std::span(known).first(count);
  const Spline curve = FbSplineSolve(along_x ? FbSplineKnotsX(points) : FbSplineKnotsY(points));
  const auto orient = [along_x](FbPoint point) { return along_x ? point : Transposed(point); };
  for (const MouthColumn& column : kMouthColumns) {
    if (landmarks[column.*edge].x != 0) continue;
    // Halfway between the outer landmarks of the column: 130 and 134 put the inner point at 132.
    const int along =
        (orient(landmarks[column.outer_top]).x + orient(landmarks[column.outer_bottom]).x) / 2;
    landmarks[column.*edge] = orient({along, FbSplineEval(curve, along)});
  }
}

}  // namespace

FbStatus FbFacePartGeometry(FbHeap* heap, const PreparedImage& picture, std::span<FbFaceWork> faces,
                            ScaleQ10 to_image) {
  const TraceScope trace(__func__);
  FbStatus status = kFbNothingDone;
  for (FbFaceWork& work : faces) {
    if (!work.landmarks_plausible) continue;
    // One plausible face is enough for kFbOk, even if its inner lips were already there.
    status = kFbOk;
    const auto is_taken = [&](int slot) { return work.landmarks[slot] != FbPoint{}; };
    // A single filled slot means the inner lips came from elsewhere, and the face is left
    // untouched.
    if (std::ranges::any_of(kInnerLips, is_taken)) continue;
    if (work.analysis) {
      // Running out of memory ends the whole run, while faces handled before keep their new
      // points.
      if (FindInPicture(heap, picture, ScaledInto(work.face, to_image, picture.size),
                        work.analysis->mouth, work.landmarks) == kFbNoMemory)
        return kFbNoMemory;
    }
    Interpolate(work.landmarks, &MouthColumn::inner_top);
    Interpolate(work.landmarks, &MouthColumn::inner_bottom);
  }
  return status;
}

}  // namespace vxcam::beauty
