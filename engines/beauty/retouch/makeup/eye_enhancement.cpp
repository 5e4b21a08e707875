// Eye enhancement: fixed curves and an unsharp mask, fading out around each eye square.
#include "engines/beauty/context/outcome.h"
#include "engines/beauty/geometry/face_regions.h"
#include "engines/beauty/geometry/points.h"
#include "engines/beauty/image/box_filter.h"
#include "engines/beauty/image/weighted_lut.h"
#include "engines/beauty/retouch/makeup/blurred_luma.h"
#include "engines/beauty/retouch/makeup/curves.h"
#include "engines/beauty/retouch/makeup/stages.h"
#include "platform/trace.h"

namespace vxcam::beauty {
namespace {

constexpr int kLeastMargin = 4;
constexpr int kBlursPerEye = 12;
constexpr int kLeastBlurSide = 4;

// The eye's surroundings along one axis, in mask pixels.
struct MaskAxis {
  MaskAxis(int first, int length, int margin, int image_length, int step)
      : size(TimesQ10(length, kOneQ10 / step) & ~1) {
    const int before = margin / step;
    const int eye_first = TimesQ10(first, kOneQ10 / step) + before;
    eye = std::min(image_length / step - eye_first, size - 2 * before);
    const int after = size - before - eye;
    solid_first = 3 * before / 2;
    solid = size - solid_first - 3 * after / 2;
  }

  int size;
  int eye;          // the length of the eye square
  int solid_first;  // the square less half a margin on each side
  int solid;
};

// The mask needs no more resolution than the face coordinates have.
int MaskStep(const PreparedImage& picture) {
  const int64_t ratio_q8 =
      int64_t{picture.size.longer_side()} * kOneQ8 / picture.face_size.longer_side();
  return FbNearestPow2(int(RoundShift(ratio_q8, 8)));
}

FbStatus DrawMask(const RetouchContext& context, FbRect rect, int margin, OwnedPlane* mask) {
  const int step = MaskStep(context.picture);
  const MaskAxis x(rect.x, rect.width, margin, context.picture.size.width, step);
  const MaskAxis y(rect.y, rect.height, margin, context.picture.size.height, step);
  if (x.solid <= 0 || y.solid <= 0) return kFbNothingDone;
  *mask = OwnedPlane::Filled(context.heap, x.size, y.size, 0);
  if (!*mask) return kFbNoMemory;
  FillPlane(mask->view().Crop({x.solid_first, y.solid_first, x.solid, y.solid}), 255);
  return FbBoxFilterRepeat(context.heap, mask->view(), std::max(x.eye, y.eye) / 4,
                           kSofteningPasses);
}

// Only luma is sharpened.
FbStatus FbApplyLutWeightedYuv(const FbImage& image, ConstPlane blurred, FbRect rect,
                               const YccTables& tables, ConstPlane mask, int strength) {
  if (FbStatus status =
          FbApplyLutWeighted(Component::kY, image, blurred, rect, tables.y, mask, strength))
    return status;
  if (FbStatus status = FbApplyLutWeighted(Component::kCb, image, {}, rect, tables.cb, mask, 0))
    return status;
  return FbApplyLutWeighted(Component::kCr, image, {}, rect, tables.cr, mask, 0);
}

// `square` is in face coordinates.
FbStatus FbEyeEnhance(const RetouchContext& context, FbRect square) {
  const PreparedImage& picture = context.picture;
  if (!FbRectInside(square, picture.face_size.width, picture.face_size.height))
    return kFbNothingDone;
  const FbRect eye = picture.face_to_image()(square);
  const int side = LongerSide(eye);
  const int margin = std::max(RoundShift(side, 2), kLeastMargin);
  // Even, as the tables are applied: else the blurred copy would lie a pixel beside the picture.
  const FbRect rect = FbOffsetClipRect(eye, EdgeOffsets::Grow(margin, margin), picture.size.width,
                                       picture.size.height);

  OwnedPlane mask, blurred;
  if (FbStatus status = DrawMask(context, rect, margin, &mask)) return status;
  const int blur_side = std::max(side / kBlursPerEye, kLeastBlurSide);
  if (FbStatus status = FbCopyRectBlurred(context.heap, picture.image, rect, blur_side, &blurred))
    return status;
  // A lower strength sharpens more; an eye that fills much of the picture needs less.
  const int level = context.settings.level(kFbEyeEnhancement);
  const int strength = 219 + 80 * rect.width / picture.size.longer_side() - 70 * level / 255;
  return FbApplyLutWeightedYuv(picture.image, blurred.view(), rect, AtLevel(kEyeCurves, level),
                               mask.view(), strength);
}

}  // namespace

FbStatus FbEnhanceEyes(const RetouchContext& context) {
  const TraceScope trace(__func__);
  FbStatus status = kFbNothingDone;
  for (const FbFaceWork& work : context.faces) {
    if (!HasEyes(work.face)) continue;
    for (const FbRect square : work.face.eyes) {
      status = FbEyeEnhance(context, square);
      if (IsError(status)) return status;
    }
  }
  return status;
}

}  // namespace vxcam::beauty
