// Cutting a face's patch out of the image, and moving points between the two.
#include "engines/face/landmarks/patch.h"

#include "engines/face/kit/angle.h"
#include "engines/face/landmarks/area_shrink.h"

namespace vxcam::face::landmarks {
namespace {

// The shape's box, made square toward the face's own right or bottom, with the margin added.
FbRect CropSquare(const FfdFaceCache& cache, int margin_q16) {
  const auto [left, right] = std::ranges::minmax(cache.shape, {}, &Point::x);
  const auto [top, bottom] = std::ranges::minmax(cache.shape, {}, &Point::y);
  int x = left.x >> 10, y = top.y >> 10;
  const int width = ((right.x + kOneQ10 - 1) >> 10) - x + 1;
  const int height = ((bottom.y + kOneQ10 - 1) >> 10) - y + 1;

  const int degrees = cache.angle / kAngleUnitsPerDegree;
  if (width > height && degrees >= 136 && degrees <= 314) y -= width - height;
  if (width <= height && degrees >= 46 && degrees <= 224) x -= height - width;

  const int size = std::max(width, height);
  const int margins = int((int64_t{margin_q16} * 2 * size) >> 16);
  return {x - margins / 2, y - margins / 2, size + margins, size + margins};
}

int QuarterTurns(int roll) {
  if (roll > 135 || roll < -135) return 2;
  return roll > 45 ? 1 : roll < -45 ? 3 : 0;
}

// Within the square from 0 to `last`.
Point TurnAnticlockwise(Point p, int quarter_turns, int last) {
  for (int i = 0; i < quarter_turns % 4; ++i) p = {p.y, last - p.x};
  return p;
}
Point TurnClockwise(Point p, int quarter_turns, int last) {
  return TurnAnticlockwise(p, 4 - quarter_turns, last);
}

Point PatchCentre(const FfdPatchXform& xform) { return Point{1, 1} * (xform.side * kOneQ10 / 2); }

// Shrinking scales about the outer corner of the first pixel, not about its centre.
constexpr int kHalfPixel = kOneQ10 / 2;

Shape ToUprightCrop(Shape shape, const FfdPatchXform& xform) {
  const auto shrink = [&](int64_t value, int64_t origin) {
    return int32_t((value - origin * kOneQ10 + kHalfPixel) * kOneQ10 / xform.scale) - kHalfPixel;
  };
  for (Point& p : shape) {
    p = TurnAnticlockwise({shrink(p.x, xform.crop.x), shrink(p.y, xform.crop.y)},
                          xform.quarter_turns, (xform.side - 1) * kOneQ10);
  }
  return shape;
}

// Leaves the part of `shrunk` that lies outside the image as it is.
void ShrinkCrop(ConstPlane image, const FfdPatchXform& xform, Plane shrunk) {
  const FbRect inside = Intersect(xform.crop, image.bounds());
  const auto shrink = [&](int64_t pixels) { return int(pixels * kOneQ10 / xform.scale); };
  const FbRect target = {shrink(inside.x - xform.crop.x), shrink(inside.y - xform.crop.y),
                         shrink(inside.width), shrink(inside.height)};
  if (IsEmpty(target)) return;
  if (xform.scale == kOneQ10) {
    CopyPlane(image.Crop(inside), shrunk.Crop(target));
  } else {
    ShrinkByArea(image.Crop(inside), shrunk.Crop(target));
  }
}

// A square plane read as if it had been given quarter turns.
class TurnedPlane {
 public:
  TurnedPlane(ConstPlane plane, int quarter_turns) : last_(plane.width - 1) {
    const auto address = [&](Point turned) {
      const Point p = TurnClockwise(turned, quarter_turns, last_);
      return &plane.At(p.x, p.y);
    };
    origin_ = address({0, 0});
    right_ = address({1, 0}) - origin_;
    down_ = address({0, 1}) - origin_;
  }

  // Bilinear, at a Q10 position; black where a neighbour is missing.
  uint8_t Sample(uint32_t u, uint32_t v) const {
    if (u >> 10 >= last_ || v >> 10 >= last_) return 0;
    const uint8_t* p = origin_ + int(u >> 10) * right_ + int(v >> 10) * down_;
    const int fu = u % kOneQ10, fv = v % kOneQ10;
    const int top = p[0] * kOneQ10 + (p[right_] - p[0]) * fu;
    const int bottom = p[down_] * kOneQ10 + (p[down_ + right_] - p[down_]) * fu;
    return uint8_t(RoundShift(top + (((bottom - top) * fv) >> 10), 10));
  }

 private:
  uint32_t last_;
  const uint8_t* origin_;
  ptrdiff_t right_;
  ptrdiff_t down_;
};

// Positions are unsigned: whatever is negative, or wraps for a collapsed shape, lies outside.
void Resample(const TurnedPlane crop, const FfdPatchXform& xform, Plane patch) {
  const Point centre = PatchCentre(xform);
  const auto undo = [&](int x, int y) { return xform.similarity.Undo({x, y}); };
  const Point corner = centre + undo(-centre.x, -centre.y) - xform.shift;
  const Point step = undo(kOneQ10 - centre.x, 0) - undo(-centre.x, 0);
  for (int y = 0; y < patch.height; ++y) {
    uint32_t u = corner.x - uint32_t(y) * step.y, v = corner.y + uint32_t(y) * step.x;
    uint8_t* row = patch.Row(y);
    for (int x = 0; x < patch.width; ++x, u += step.x, v += step.y) row[x] = crop.Sample(u, v);
  }
}

}  // namespace

std::optional<FfdPatchXform> FfdPatchXform::For(const FfdFace& face, PatchLayout layout,
                                                const Shape& reference) {
  const FbRect crop = CropSquare(face.cache, layout.margin_q16);
  if (crop.width < layout.side) return std::nullopt;
  FfdPatchXform xform = {crop, int32_t(int64_t{crop.width} * kOneQ10 / layout.side), layout.side,
                         QuarterTurns(face.description.roll)};
  const Alignment alignment = FfdAlignSimilarity(ToUprightCrop(face.cache.shape, xform), reference);
  xform.shift = layout.centre / 64 - alignment.centroid;
  xform.similarity = alignment.similarity;
  return xform;
}

Shape FfdPatchXform::ToPatch(const Shape& in_image) const {
  const Point centre = PatchCentre(*this);
  Shape points = ToUprightCrop(in_image, *this);
  for (Point& p : points) p = centre + similarity.Apply(p + shift - centre);
  return points;
}

Shape FfdMapShapeBack(const Shape& points, const FfdPatchXform& xform) {
  const Point centre = PatchCentre(xform);
  const auto enlarge = [&](int64_t value, int64_t origin) {
    return origin * kOneQ10 + (((value + kHalfPixel) * xform.scale) >> 10) - kHalfPixel;
  };
  Shape shape = points;
  for (Point& p : shape) {
    p = TurnClockwise(centre + xform.similarity.Undo(p - centre) - xform.shift, xform.quarter_turns,
                      (xform.side - 1) * kOneQ10);
    p = BoundedPoint(enlarge(p.x, xform.crop.x), enlarge(p.y, xform.crop.y));
  }
  return shape;
}

FbStatus FfdNormalizeFacePatch(FbHeap* heap, const FfdFace& face, ConstPlane image,
                               PatchLayout layout, const Shape& reference, FacePatch& patch) {
  const std::optional xform = FfdPatchXform::For(face, layout, reference);
  if (!xform) return kFbUnsupported;
  patch = {OwnedPlane::Allocate(heap, layout.side, layout.side), xform->ToPatch(face.cache.shape),
           *xform};
  const OwnedPlane shrunk = OwnedPlane::Filled(heap, layout.side, layout.side, 0);
  if (!patch.pixels || !shrunk) return kFbNoMemory;
  ShrinkCrop(image, *xform, shrunk.view());
  Resample(TurnedPlane(shrunk.view(), xform->quarter_turns), *xform, patch.pixels.view());
  return kFbOk;
}

void FfdProjectShape(const FfdFace& face, ShapeModel model, std::span<int32_t> coefficients,
                     PatchLayout layout, const Shape& reference) {
  const std::optional xform = FfdPatchXform::For(face, layout, reference);
  if (!xform) return;
  const Shape points = xform->ToPatch(face.cache.shape);
  if (model.point_count == kCoarsePointCount) {
    ProjectShape(model, FfdReduceShape37(points), coefficients);
  } else {
    ProjectShape(model, points, coefficients);
  }
}

}  // namespace vxcam::face::landmarks
