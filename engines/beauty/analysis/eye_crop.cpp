/*
 * Turns an eye square into a picture 100 pixels wide with the lids lying across it, and maps
 * points and lengths between that picture and the image. Sampling walks both image axes in Q16
 * steps; the orientation decides which axis feeds the rows and which walk runs backward. The
 * mapping class repeats those choices for the rows left below the brow, so a change of direction
 * in one has to be made in the other too.
 */
#include "engines/beauty/analysis/eye_crop.h"

#include "engines/beauty/geometry/plane_rotation.h"
#include "engines/beauty/geometry/points.h"

namespace vxcam::beauty {
namespace {

// The height of a crop with these proportions.
int CropRows(int width, int height) {
  // A square 50 wide and 40 high has the ratio 819 in Q10, and 100 * 819 >> 10 gives 79 rows.
  return int(int64_t{kEyeCropWidth} * RatioQ10(height, width) >> 10);
}

// `count` samples over `length` pixels from `first`, or back from just beyond them.
SampleWalk Walk(int first, int length, int count, bool backward) {
  const int32_t step_q16 = int32_t(int64_t{length} * kOneQ16 / count);
  return backward ? SampleWalk{int64_t{first + length} * kOneQ16, -step_q16}
                  : SampleWalk{int64_t{first} * kOneQ16, step_q16};
}

void Resample(Channel luma, SampleWalk columns, SampleWalk rows, Plane crop) {
  const auto position = [](SampleWalk walk, int64_t n) {
    return int((walk.first_q16 + n * walk.step_q16) >> 16);
  };
  for (int v = 0; v < crop.height; ++v) {
    // A backward walk starts at y + height, which equals luma.height for a square on the bottom
    // edge, so its first row is clamped. The columns run forward here and stay inside the square.
    const int y = std::min(position(rows, v), luma.height - 1);
    for (int u = 0; u < crop.width; ++u) crop.At(u, v) = luma.At(position(columns, u), y);
  }
}

}  // namespace

FbStatus SampleEye(FbHeap* heap, Channel luma, FbRect square, Orientation orientation,
                   OwnedPlane* crop) {
  const auto [x, y, width, height] = square;
  // Clearing the lowest bit keeps the row count even: 79 becomes 78, and a single row becomes 0
  // and is refused.
  const int rows = CropRows(width, height) & ~1;
  if (rows < 1) return kFbBadArgument;
  *crop = OwnedPlane::Allocate(heap, kEyeCropWidth, rows);
  if (!*crop) return kFbNoMemory;
  if (IsSideways(orientation)) {
    const bool right = orientation == Orientation::kRight;
    FbResampleTransposed(luma, Walk(x, width, rows, right), Walk(y, height, kEyeCropWidth, !right),
                         crop->view());
  } else {
    Resample(luma, Walk(x, width, kEyeCropWidth, false),
             Walk(y, height, rows, orientation == Orientation::kDown), crop->view());
  }
  return kFbOk;
}

CutFrame::CutFrame(FbRect square, Orientation orientation, int first_row, int rows)
    : orientation_(orientation), region_(square) {
  const int pixel_q10 = RatioQ10(square.width, kEyeCropWidth);
  const int brow = TimesQ10(first_row, pixel_q10);
  // For these two orientations the brow lies at the region's origin, which moves past it. For the
  // others it lies at the far edge and only the depth shrinks, which fits a cut that runs to the
  // crop's last row.
  if (orientation == Orientation::kUp) region_.y += brow;
  if (orientation == Orientation::kLeft) region_.x += brow;
  (IsSideways(orientation) ? region_.width : region_.height) = TimesQ10(rows, pixel_q10);
  // Derived from the depth after rounding to image pixels, so it can differ slightly from `rows`.
  rows_ = CropRows(IsSideways(orientation) ? region_.height : region_.width, depth());
}

FbPoint CutFrame::PointInImage(FbPoint point) const {
  const auto [x, y, width, height] = region_;
  switch (orientation_) {
    case Orientation::kUp:
      return {x + width * point.x / kEyeCropWidth, y + LengthInImage(point.y)};
    case Orientation::kDown:
      return {x + width * point.x / kEyeCropWidth, y + LengthInImage(rows_ - point.y)};
    case Orientation::kLeft:
      return {x + LengthInImage(point.y), y + height * (kEyeCropWidth - point.x) / kEyeCropWidth};
    case Orientation::kRight:
      return {x + LengthInImage(rows_ - point.y), y + height * point.x / kEyeCropWidth};
  }
  return {};
}

int CutFrame::LengthInImage(int length) const {
  // Dividing by rows_ is why the frame must be tested before use.
  return ToCoordinate(int64_t{length} * depth() / rows_);
}

int CutFrame::RowInImage(int row) const {
  const int offset = TimesQ10(row, RatioQ10(longer_side(), kEyeCropWidth));
  const bool from_far_edge =
      orientation_ == Orientation::kRight || orientation_ == Orientation::kDown;
  return (IsSideways(orientation_) ? region_.x : region_.y) +
         (from_far_edge ? depth() - 1 - offset : offset);
}

// The inverse of PointInImage up to rounding. A point outside the region is not clamped and gives
// coordinates outside the cut.
FbPoint CutFrame::PointInCut(FbPoint point) const {
  const int from_left = LengthInCut(point.x - region_.x);
  const int from_top = LengthInCut(point.y - region_.y);
  const int from_right = LengthInCut(Right(region_) - 1 - point.x);
  const int from_bottom = LengthInCut(Bottom(region_) - 1 - point.y);
  switch (orientation_) {
    case Orientation::kUp:
      return {from_left, from_top};
    case Orientation::kDown:
      return {from_left, from_bottom};
    case Orientation::kLeft:
      return {from_bottom, from_left};
    case Orientation::kRight:
      return {from_top, from_right};
  }
  return {};
}

int CutFrame::LengthInCut(int length) const {
  return TimesQ10(length, RatioQ10(kEyeCropWidth, longer_side()));
}

}  // namespace vxcam::beauty
