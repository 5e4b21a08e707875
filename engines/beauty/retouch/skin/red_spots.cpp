// Red spot softening: where smooth skin is redder than its surroundings, a blurred copy of the face
// shows through. The masks are made on a copy of about 300 pixels.
#include "engines/beauty/analysis/skin_map.h"
#include "engines/beauty/context/outcome.h"
#include "engines/beauty/geometry/face_records.h"
#include "engines/beauty/geometry/face_regions.h"
#include "engines/beauty/geometry/points.h"
#include "engines/beauty/image/box_filter.h"
#include "engines/beauty/image/cell_blend.h"
#include "engines/beauty/image/extract_plane.h"
#include "engines/beauty/image/histogram.h"
#include "engines/beauty/image/image_copies.h"
#include "engines/beauty/image/linear_resize.h"
#include "engines/beauty/image/nearest_resize.h"
#include "engines/beauty/image/pointwise.h"
#include "engines/beauty/retouch/skin/bent_curve.h"
#include "engines/beauty/retouch/skin/stages.h"
#include "platform/trace.h"

namespace vxcam::beauty {
namespace {

// A searched area 1200 pixels long gives Multiple(1200, 300) = 4, so `shift_` becomes 2 and the
// masks are made at a quarter of the size.
constexpr int kMaskSide = 300;
constexpr int kDetailSide = 80;

// A blur takes in the spot's own darkness, and the blend truncates; these make up for both.
constexpr struct {
  Component component;
  ByteTable lift;
} kChannels[] = {
    {Component::kY, BentCurve({{0, 0}, {128, 2}, {226, 5}, {255, 0}})},
    {Component::kCb, BentCurve({{0, 0}, {128, 1}, {221, 4}, {255, 0}})},
    {Component::kCr, BentCurve({{0, 0}, {160, 1}, {230, 6}, {255, 0}})},
};

// How many times `unit` goes into `length`, to nearest; 1 at least.
int Multiple(int length, int unit) { return std::max((2 * length / unit + 1) / 2, 1); }

// The margin follows the distance between the eyes when they are known: eyes 100 pixels apart give
// 84. Without them it is two fifths of the width, so 80 for a face 200 wide.
int FaceMargin(const FbFace& face) {
  if (!HasEyes(face)) return 2 * face.rect.width / 5;
  return Distance(EyeCentre(face.eyes[0]), EyeCentre(face.eyes[1])) * 21 / 25;
}

// The alignment comes last because clipping to the image can leave an odd edge.
FbRect Widened(FbRect rect, int more_width, int more_height, const FbImage& image) {
  const FbRect wide = Widen(rect, more_width, more_height);
  return FbRectAlignEven(FbRectClip(wide, image.width, image.height), image.format);
}

// Replaces each sample by compare(sample, the mean of its window).
template <typename Compare>
FbStatus CompareWithBlur(FbHeap* heap, Plane plane, int side, Compare compare) {
  // The mean has to come from a copy: `plane` is overwritten with the results, and each comparison
  // needs both the sharp sample and the blurred one.
  const OwnedPlane blurred = OwnedPlane::CopyOf(heap, plane);
  if (!blurred) return kFbNoMemory;
  if (FbStatus status = FbBoxFilter(heap, blurred.view(), side)) return status;
  CombinePlanes(plane, blurred.view(), compare);
  return kFbOk;
}

// 255 where the luma is flat, down to 0 at hair, eyes and lips. `smoothness` has the patch's size.
FbStatus MapSmoothness(FbHeap* heap, const FbImage& patch, Plane smoothness) {
  constexpr int kWindow = 5;
  constexpr int kRoughDetail = 15;
  // For a mask 300 long, 2 * 300 / 80 = 7 and (7 + 1) / 2 = 4, so detail is looked for on a copy
  // 75 long. That keeps the window of 5 samples at a similar share of the patch whatever its size.
  const int divisor = FbNearestPow2(Multiple(LongerSide(smoothness.bounds()), kDetailSide));
  const FbRect size = FbRectAlignEven(Divide(smoothness.bounds(), divisor), patch.format);
  // A thin patch can shrink to nothing; this leaves before anything is written to `smoothness`.
  if (IsEmpty(size)) return kFbNothingDone;
  const OwnedPlane small = OwnedPlane::Allocate(heap, size.width, size.height);
  if (!small) return kFbNoMemory;
  const Plane detail = small.view();
  // The output plane first serves as scratch for the full luma; the enlarged result replaces it at
  // the end.
  if (FbStatus status = FbExtractPlane(patch, Component::kY, smoothness)) return status;
  FbResizeGrayNearest(smoothness, detail);

  const auto difference = [](int luma, int mean) { return std::abs(luma - mean); };
  if (FbStatus status = CompareWithBlur(heap, detail, kWindow, difference)) return status;
  // The second blur spreads the detail of an edge to the samples around it, so that flat skin
  // right beside hair or an eye counts as rough too.
  if (FbStatus status = FbBoxFilter(heap, detail, kWindow)) return status;
  // A mean detail of 0 gives 255, 5 gives 170, and 15 or more gives 0. The unary plus makes a
  // temporary for std::min, which takes references; without it the lambda would have to capture
  // the constant.
  TransformPlane(detail,
                 [](int v) { return 255 - 255 * std::min(v, +kRoughDetail) / kRoughDetail; });
  FbResizeGrayBilinear(detail, smoothness);
  return kFbOk;
}

// Clears `spots` except on skin that is redder than its neighbourhood.
FbStatus KeepRedSkin(FbHeap* heap, const FbImage& patch, Plane spots) {
  constexpr int kLikelySkin = 40;
  const OwnedPlane skin = OwnedPlane::Allocate(heap, patch.width, patch.height);
  const OwnedPlane red = OwnedPlane::Allocate(heap, patch.width, patch.height);
  if (!skin || !red) return kFbNoMemory;
  if (FbStatus status = FbSkinMapFromRegion(patch, skin.view())) return status;
  if (FbStatus status = FbExtractPlane(patch, Component::kCr, red.view())) return status;

  // What is not skin counts as fully red, so that nothing next to it stands out.
  CombinePlanes(red.view(), skin.view(), [](int cr, int s) { return s > kLikelySkin ? cr : 255; });
  // Colour is measured as the distance from the neutral 128 and must lead by more than one level:
  // 150 against a mean of 148 counts (22 > 21), against 149 it does not (22 > 22).
  const auto stands_out = [](int cr, int mean) {
    return std::abs(cr - 128) > std::abs(mean - 128) + 1;
  };
  if (FbStatus status =
          CompareWithBlur(heap, red.view(), std::max(patch.width / 27, 3), stands_out))
    return status;
  CombinePlanes(spots, red.view(), [](int spot, int is_red) { return is_red ? spot : 0; });
  // Samples that are not skin were set to 255 above and can stand out against a mixed mean
  // themselves. The red mask alone would let them through.
  CombinePlanes(spots, skin.view(), [](int spot, int s) { return s > kLikelySkin ? spot : 0; });
  return kFbOk;
}

// `spots` starts as the smoothness map, and redness then only takes away from it, so MapSmoothness
// has to run first.
FbStatus MapSpots(FbHeap* heap, const FbImage& patch, Plane spots) {
  if (FbStatus status = MapSmoothness(heap, patch, spots)) return status;
  if (FbStatus status = KeepRedSkin(heap, patch, spots)) return status;
  FbStretchGray(spots, 255);
  if (FbStatus status = FbBoxFilter(heap, spots, std::max(spots.width / 107, 3))) return status;
  // The blur before this weakens small spots; doubling brings them back, 60 to 120 and anything
  // from 128 up to 255. The last blur softens the edges that the clipping hardens.
  TransformPlane(spots, [](int spot) { return std::min(2 * spot, 255); });
  return FbBoxFilter(heap, spots, std::max(LongerSide(spots.bounds()) / 57, 3));
}

// Treats one face. Spots are looked for in `searched_`, while the weights lie on the reduced grid
// of the larger `blended_`. The initialisers build on one another, so the fields must stay
// declared in the order `searched_`, `blended_`, `shift_`. The image is only referred to and must
// outlive the object.
class FaceSoftener {
 public:
  // `face` is in image coordinates.
  FaceSoftener(FbHeap* heap, const FbImage& image, const FbFace& face)
      : heap_(heap),
        image_(image),
        face_(face),
        searched_(Widened(face.rect, FaceMargin(face), FaceMargin(face), image)),
        blended_(Widened(searched_, searched_.width / 6, searched_.height / 6, image)),
        shift_(FbLog2(Multiple(LongerSide(searched_), kMaskSide))) {}

  FbStatus Soften(int level) const {
    if (IsEmpty(Reduced(searched_))) return kFbNothingDone;
    const FbRect size = Reduced(blended_);
    // Zero to begin with, because FindSpots fills only the searched part of this grid; the rim
    // around it must not let the blur through.
    const OwnedPlane weights = OwnedPlane::Filled(heap_, size.width, size.height, 0);
    if (!weights) return kFbNoMemory;
    if (FbStatus status = FindSpots(weights.view())) return status;
    if (FbStatus status = KeepToFace(weights.view())) return status;
    // The level comes in only here, so the steps before it give the same masks for any strength.
    FbStretchGray(weights.view(), level);
    return Blend(weights.view());
  }

 private:
  FbRect Reduced(FbRect rect) const {
    return FbRectAlignEven(Divide(rect, 1 << shift_), image_.format);
  }

  FbStatus FindSpots(Plane weights) const {
    OwnedImage patch;
    if (FbStatus status = FbAllocResized(heap_, image_, searched_, 1 << shift_, &patch))
      return status;
    const OwnedPlane spots = OwnedPlane::Allocate(heap_, patch->width, patch->height);
    if (!spots) return kFbNoMemory;
    if (FbStatus status = MapSpots(heap_, *patch, spots.view())) return status;
    // With `searched_.x` 240, `blended_.x` 200 and a shift of 2, the patch lands at column 10.
    // Rounding may push its far sides past the grid, hence the intersection. The crop below starts
    // at the patch's origin, so `blended_` must not begin after `searched_`.
    const FbRect place =
        Intersect({(searched_.x - blended_.x) >> shift_, (searched_.y - blended_.y) >> shift_,
                   patch->width, patch->height},
                  weights.bounds());
    CopyPlane(spots.view().Crop({0, 0, place.width, place.height}), weights.Crop(place));
    return kFbOk;
  }

  FbStatus KeepToFace(Plane weights) const {
    const OwnedPlane area = OwnedPlane::Filled(heap_, weights.width, weights.height, 0);
    if (!area) return kFbNoMemory;
    FbFace face = face_;
    // The rect goes to the grid of the weights: first reduced, then moved by the reduced origin of
    // `blended_`.
    face.rect = Divide(face_.rect, 1 << shift_);
    face.rect.x -= Reduced(blended_).x;
    face.rect.y -= Reduced(blended_).y;
    FbMarkFaceRect(image_.format, face, 255, area.view());
    const int side = std::max((searched_.width >> shift_) / 12, 3);
    // Repeated box filters come close to a Gaussian, so the weights fade out gradually at the
    // face's border. A searched width of 1200 at shift 2 gives a side of 300 / 12 = 25.
    if (FbStatus status = FbBoxFilterRepeat(heap_, area.view(), side, 3)) return status;
    MultiplyPlanes(weights, area.view());
    return kFbOk;
  }

  FbStatus Blend(ConstPlane weights) const {
    OwnedImage patch;
    if (FbStatus status = FbAllocResized(heap_, image_, blended_, 1 << shift_, &patch))
      return status;
    const int side = std::max(std::min(patch->width, patch->height) / 35, 5);
    OwnedPlane blurred[std::size(kChannels)];
    // All the blurs are finished before the first channel is blended, so a failed allocation here
    // leaves the picture as it was for this face.
    for (int i = 0; const auto& [component, lift] : kChannels) {
      const Channel channel = ComponentOf(*patch, component);
      if (FbStatus status =
              FbPlaneBoxFiltered(heap_, *patch, component, channel.width, channel.height,
                                 weights.bounds(), side, &blurred[i++])) {
        return status;
      }
    }
    const FbPoint origin = {blended_.x, blended_.y};
    for (int i = 0; const auto& [component, lift] : kChannels) {
      const Channel channel = ComponentOf(image_, component);
      // A blurred chroma sample may cover more pixels than a weight: at shift 2 with chroma halved
      // each way it spans 8 pixels, a weight 4.
      const CellMap values = {
          blurred[i++].view(), {shift_ + channel.shift_x, shift_ + channel.shift_y}, origin};
      if (FbStatus status = FbCellBlendLut(component, image_, {weights, {shift_, shift_}, origin},
                                           values, blended_, lift)) {
        return status;
      }
    }
    return kFbOk;
  }

  FbHeap* const heap_;
  const FbImage& image_;
  const FbFace face_;
  const FbRect searched_;
  const FbRect blended_;
  const int shift_;  // log2 of the masks' reduction
};

}  // namespace

FbStatus FbRedSpotSoften(const RetouchContext& context) {
  const TraceScope trace(__func__);
  Outcome outcome;
  // The faces are done in turn on the same image, so where two overlap the later one works on what
  // the earlier one left. A face that fails does not keep the rest from their turn.
  for (const FbFaceWork& record : context.faces) {
    const FbFace face = FbCopyScaledFace(record.face, context.picture.face_to_image());
    const FaceSoftener softener(context.heap, context.picture.image, face);
    outcome.Add(softener.Soften(context.settings.level(kFbRedSpots)));
  }
  return outcome.status();
}

}  // namespace vxcam::beauty
