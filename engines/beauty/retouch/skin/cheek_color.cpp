// Cheek colour: a tint under two soft blobs a face, as far as they lie on skin.
#include "engines/beauty/analysis/skin_map.h"
#include "engines/beauty/geometry/face_records.h"
#include "engines/beauty/geometry/face_regions.h"
#include "engines/beauty/image/box_filter.h"
#include "engines/beauty/image/color_blend.h"
#include "engines/beauty/image/histogram.h"
#include "engines/beauty/image/image_copies.h"
#include "engines/beauty/retouch/skin/merge_touching.h"
#include "engines/beauty/retouch/skin/stages.h"
#include "platform/trace.h"

namespace vxcam::beauty {
namespace {

constexpr int kMaskSide = 640;
constexpr int kThinnestBlush = 8;
constexpr uint8_t kDarkestTint = 50;

struct Blush {
  // In mask coordinates as PaintCheeks leaves it; Tint turns it into picture coordinates in place.
  FbRect rect;
};

// Both the count that sizes the blush array and the loop that fills it go by this test. If they
// differed, PaintCheeks could write past the end.
bool HasCheeks(const FbFaceWork& record) {
  return HasEyes(record.face) && record.analysis && record.analysis->under_eye.done;
}

FbRect Reduced(const FbImage& image, int divisor) {
  return FbRectAlignEven({0, 0, image.width / divisor, image.height / divisor}, image.format);
}

FbStatus MapSkin(const RetouchContext& context, int divisor, OwnedPlane* skin) {
  const FbRect size = Reduced(context.picture.image, divisor);
  OwnedImage small;
  if (FbStatus status =
          FbDownscaleToSize(context.heap, context.picture.image, size.width, size.height, &small))
    return status;
  *skin = OwnedPlane::Allocate(context.heap, size.width, size.height);
  if (!*skin) return kFbNoMemory;
  // The largest face alone is the model for skin, for the cheeks of the other faces too.
  return FbSkinMapFromFace(*small, &context.LargestFace()->face, context.picture.face_size,
                           skin->view());
}

// Paints the cheeks and gives the bounds of each pair in `blushes`. Returns the longest cheek side.
int PaintCheeks(const RetouchContext& context, int divisor, Plane mask, Blush* blushes) {
  int longest = 0;
  for (const FbFaceWork& record : context.faces) {
    if (!HasCheeks(record)) continue;
    // The face's width in pixels of the mask, to which the cheek boxes are scaled.
    const int face_width = context.picture.face_to_image()(record.face.rect).width / divisor;
    const auto cheeks = FbScaleFacePoints(record.analysis->under_eye, face_width).boxes;
    // Only the painting is clipped to the mask. The bounds keep what lies beyond it until Tint has
    // widened them.
    for (const FbRect cheek : cheeks) {
      longest = std::max(longest, LongerSide(cheek));
      FillPlane(mask.Crop(FbRectClip(cheek, mask.width, mask.height)), 255);
    }
    *blushes++ = {Union(cheeks[0], cheeks[1])};
  }
  return longest;
}

FbStatus Blur(FbHeap* heap, Plane mask, int side) {
  // Repeated box passes come close to a Gaussian. They also lower the peaks, which the stretch
  // then makes up for.
  if (FbStatus status = FbBoxFilterRepeat(heap, mask, side, 4)) return status;
  FbStretchGray(mask, 255);
  return kFbOk;
}

// Each sample of `skin` weighs a block of the mask.
void KeepToSkin(ConstPlane skin, Plane mask) {
  // A mask of 640 x 360 over a skin map of 320 x 180 has blocks of 2 x 2. The mask must be no
  // smaller than the map; columns and rows past the last whole block keep their weight.
  const int block_width = mask.width / skin.width;
  const int block_height = mask.height / skin.height;
  for (int y = 0; y < skin.height * block_height; ++y) {
    uint8_t* weight = mask.Row(y);
    for (const int likelihood : std::span(skin.Row(y / block_height), skin.width)) {
      // Weight 200 at likelihood 128 becomes 100; 255 at 255 becomes 254, as the shift divides by
      // 256.
      for (int i = 0; i < block_width; ++i, ++weight) *weight = uint8_t(*weight * likelihood >> 8);
    }
  }
}

FbStatus Tint(const RetouchContext& context, ConstPlane mask, std::span<Blush> blushes,
              int cheek_side) {
  const FbImage& image = context.picture.image;
  const ScaleQ10 to_image = ScaleQ10::Between({mask.width, mask.height}, context.picture.size);
  for (auto& [rect] : blushes) {
    // The blurs carry the blobs beyond the cheeks, so the bounds grow by the longest cheek side;
    // without that the tint would break off at a visible edge.
    rect = to_image(Widen(rect, cheek_side, cheek_side));
    rect = FbRectAlignEven(FbRectClip(rect, image.width, image.height), image.format);
  }
  // A level of 255 gives 2748, or about two thirds.
  const int weight_q12 = context.settings.level(kFbCheekColor) * 4096 / 380;
  Ycc color = context.settings.cheek_color;
  // Raises only the luma of a very dark tint; its chroma stays.
  color.y = std::max(color.y, kDarkestTint);
  const YccTables tables = YccTables::Tint(color, weight_q12);
  // The rectangles all read the one mask, so where those of neighbouring faces overlap, blending
  // them one by one would tint the shared pixels twice.
  for (const Blush& blush : MergeTouching(blushes)) {
    // Of cheeks beyond the picture's edge less may be left than the blend accepts.
    if (std::min(blush.rect.width, blush.rect.height) < kThinnestBlush) continue;
    if (FbStatus status = FbColorBlend(image, blush.rect, tables, mask)) return status;
  }
  return kFbOk;
}

}  // namespace

FbStatus FbCheekColor(const RetouchContext& context) {
  const TraceScope trace(__func__);
  const int64_t faces = std::ranges::count_if(context.faces, HasCheeks);
  if (faces == 0) return kFbNothingDone;
  // A picture 2560 long gives (2560 + 320) / 640 = 4, and so a mask 640 long.
  const int divisor =
      FbNearestPow2((context.picture.size.longer_side() + kMaskSide / 2) / kMaskSide);
  OwnedPlane skin;
  // Twice the divisor gives a map of half the mask's size each way. It has to be read before Tint
  // changes the picture.
  if (FbStatus status = MapSkin(context, 2 * divisor, &skin)) return status;

  const FbRect size = Reduced(context.picture.image, divisor);
  const OwnedPlane weights = OwnedPlane::Filled(context.heap, size.width, size.height, 0);
  const auto blushes = HeapArray<Blush>::Allocate(context.heap, faces);
  if (!weights || !blushes) return kFbNoMemory;
  const Plane mask = weights.view();
  const int cheek_side = PaintCheeks(context, divisor, mask, blushes.data());
  // A longest cheek side of 44 gives a window of 20 here and of 4 below. The wide blur turns the
  // filled boxes into soft blobs; the narrow one follows KeepToSkin to soften the blocky edges
  // that it cuts.
  if (FbStatus status = Blur(context.heap, mask, std::max(5 * cheek_side / 11, 5))) return status;
  KeepToSkin(skin.view(), mask);
  if (FbStatus status = Blur(context.heap, mask, std::max(cheek_side / 9, 3))) return status;
  return Tint(context, mask, blushes.span(), cheek_side);
}

}  // namespace vxcam::beauty
