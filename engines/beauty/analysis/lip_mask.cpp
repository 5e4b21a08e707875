/*
 * Draws a face's lip mask by sweeping along the mouth line by line and filling between four
 * splines through its landmarks. LipCanvas takes the sweep direction from the upper lip's box and
 * a reduced scale from its length, so one drawing loop serves level and sideways mouths. Allocate
 * has to succeed before Paint or Finish, which work on its mask. Finish blurs around the lips and
 * moves the mask out, after which the canvas has nothing left to draw on.
 */
#include "engines/beauty/analysis/lip_mask.h"

#include "engines/beauty/geometry/face_regions.h"
#include "engines/beauty/geometry/points.h"
#include "engines/beauty/image/box_filter.h"
#include "engines/beauty/image/pointwise.h"

namespace vxcam::beauty {
namespace {

constexpr int kMaxMaskPixels = 1 << 22;
constexpr int kLeastFeatureLength = 50;  // in mask pixels, before the mask is made coarser
constexpr int kCoarsestFeatureStep = 4;
constexpr int kSofteningSide = 3;

FbRect GrownByAFifth(FbRect rect, int width, int height) {
  return FbOffsetClipRect(rect, EdgeOffsets::Grow(rect.width / 5, rect.height / 5), width, height);
}

FbRect OuterLipBounds(const Landmarks& landmarks, Size image) {
  return FbLandmarkBounds(image.width, image.height, kOuterLips, landmarks);
}

// The four edges of the lips on one line across the mouth.
struct LipEdges {
  int upper_outer;
  int upper_inner;
  int lower_inner;
  int lower_outer;
};

// The inner edges draw back a little, so that the softening spares the teeth.
void PaintLine(const LipCanvas& canvas, int along, LipEdges at) {
  const auto paint = [&](int first, int end) { canvas.Paint({along, along + 1}, {first, end}); };
  // The curves share the corner landmarks, so the gap closes there. Edges 10, 20, 26, 35 with the
  // upper lip first paint 10 to 18 and 27 to 34; drawing back in the same way from a closed gap at
  // 20 would leave a slit at 19 and 20.
  const bool closed = at.upper_inner == at.lower_inner;
  if (canvas.upper_lip_first()) {
    if (closed) return paint(at.upper_outer, at.lower_outer);
    paint(at.upper_outer, at.upper_inner - 1);
    paint(at.lower_inner + 1, at.lower_outer);
  } else {
    if (closed) return paint(at.lower_outer, at.upper_outer);
    const int lift = canvas.along_x() ? 2 : 0;
    paint(at.upper_inner + 1 - lift, at.upper_outer - lift);
    paint(at.lower_outer, at.lower_inner - 1);
  }
}

}  // namespace

int MakeupMaskStep(int length, Size image) {
  // Rounds down to a power of two: a mouth of 170 pixels gives 170 / 50 = 3 and so step 2. The
  // loop below then doubles the step for big images whatever the feature's length, so the result
  // can exceed kCoarsestFeatureStep.
  int step =
      std::bit_floor<unsigned>(std::clamp(length / kLeastFeatureLength, 1, kCoarsestFeatureStep));
  while (int64_t{image.width / step} * (image.height / step) > kMaxMaskPixels) step *= 2;
  return step;
}

FbRect LipRect(const Landmarks& landmarks, Size image) {
  return GrownByAFifth(OuterLipBounds(landmarks, image), image.width, image.height);
}

LipCanvas::LipCanvas(const Landmarks& landmarks, Size image)
    : landmarks_(landmarks), image_(image) {
  const FbRect upper_lip =
      BoundingBox(std::span(landmarks).subspan(kMouthLeftCorner, std::size(kUpperLipTop)));
  // A box as high as it is wide counts as running along y.
  along_x_ = upper_lip.height < upper_lip.width;
  step_ = MakeupMaskStep(std::max(upper_lip.width, upper_lip.height) - 1, image);
}

FbStatus LipCanvas::Allocate(FbHeap* heap) {
  if (image_.width < step_ || image_.height < step_) return kFbBadArgument;
  mask_ = OwnedPlane::Filled(heap, image_.width / step_, image_.height / step_, 0);
  return mask_ ? kFbOk : kFbNoMemory;
}

bool LipCanvas::upper_lip_first() const {
  const FbPoint left = landmarks_[kMouthLeftCorner];
  const FbPoint right = landmarks_[kMouthRightCorner];
  // With the left corner at the smaller x the upper lip is on top. For a sideways mouth, the right
  // corner being higher means the upper lip faces the smaller x.
  return along_x_ ? left.x < right.x : right.y < left.y;
}

Extent LipCanvas::Length() const {
  const SplineKnots knots = Curve(kUpperLipTop).knots;
  // The corners begin and end all four curves, so the range of this one serves for the others; + 1
  // keeps the last corner's line in.
  return {knots.first_abscissa(), knots.last_abscissa() + 1};
}

Spline LipCanvas::Curve(std::span<const uint8_t> slots) const {
  std::array<FbPoint, kMaxSplineKnots> points;
  std::ranges::transform(slots, points.begin(), [&](int slot) {
    return FbPoint{landmarks_[slot].x / step_, landmarks_[slot].y / step_};
  });
  return FbSplineSolve(
      LoadKnots(std::span(points).first(slots.size()), along_x_ ? Abscissa::kX : Abscissa::kY));
}

int LipCanvas::Across(const Spline& curve, int along) const {
  const int extent = (along_x_ ? image_.height : image_.width) / step_;
  // With 100 positions the result stays in 1 to 98. The lower bound is applied last, so a mask of
  // one or two positions yields 1 instead of an inverted range.
  return std::max(std::min(FbSplineEval(curve, along), extent - 2), 1);
}

void LipCanvas::Paint(Extent along, Extent across) const {
  const auto [x, y] = along_x_ ? std::pair(along, across) : std::pair(across, along);
  FillWithin(mask_.view(), {x.first, y.first, x.end - x.first, y.end - y.first}, 255);
}

FbStatus LipCanvas::Finish(FbHeap* heap, int passes, OwnedPlane* mask) {
  const Plane view = mask_.view();
  const FbRect reduced = Even(Divide(OuterLipBounds(landmarks_, image_), step_));
  // The blur is confined to the lips and a fifth around them, in mask pixels, which spares the
  // rest of a whole-image mask.
  const FbRect rect = Intersect(GrownByAFifth(reduced, view.width, view.height), view.bounds());
  for (int pass = 0; pass < passes; ++pass) {
    if (FbStatus status = FbBoxFilter(heap, view, rect, kSofteningSide)) return status;
  }
  *mask = std::move(mask_);
  return kFbOk;
}

FbStatus FbFacePartMasks(FbHeap* heap, const Landmarks& landmarks, Size image, OwnedPlane* mask) {
  LipCanvas canvas(landmarks, image);
  if (FbStatus status = canvas.Allocate(heap)) return status;
  // The order has to match the fields of LipEdges, which are filled by index below.
  const Spline curves[] = {canvas.Curve(kUpperLipTop), canvas.Curve(kUpperLipBottom),
                           canvas.Curve(kLowerLipTop), canvas.Curve(kLowerLipBottom)};
  const Extent length = canvas.Length();
  for (int along = length.first; along < length.end; ++along) {
    const auto edge = [&](int k) { return canvas.Across(curves[k], along); };
    PaintLine(canvas, along, {edge(0), edge(1), edge(2), edge(3)});
  }
  return canvas.Finish(heap, 2, mask);
}

}  // namespace vxcam::beauty
