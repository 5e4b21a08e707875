// The stages that work under a mask of the lips: colour, liner, sharpening.
#include "engines/beauty/analysis/lip_mask.h"
#include "engines/beauty/geometry/face_regions.h"
#include "engines/beauty/geometry/points.h"
#include "engines/beauty/image/color_blend.h"
#include "engines/beauty/image/weighted_lut.h"
#include "engines/beauty/retouch/makeup/blurred_luma.h"
#include "engines/beauty/retouch/makeup/each_face.h"
#include "engines/beauty/retouch/makeup/stages.h"
#include "platform/trace.h"

namespace vxcam::beauty {
namespace {

constexpr int kOpaqueLevel = 280;  // out of reach: the lips' own colour always shows through
constexpr int kLinerStrokesPerMouth = 12;
// A larger divisor gives a smaller blur and so finer detail: for lips 480 pixels long, the sides
// are 5, 10 and 15.
constexpr int kBlursPerMouth[] = {96, 48, 32};  // by style

// Even level 255 stays below the full weight of 4096: 255 * 4096 / 280 = 3730, about 91 percent
// colour.
YccTables LipTables(Ycc color, int level) {
  return YccTables::Tint(color, level * 4096 / kOpaqueLevel);
}

// `draw` is FbFacePartMasks or takes the same.
FbStatus TintLips(const RetouchContext& context, const Landmarks& landmarks,
                  const YccTables& tables, decltype(FbFacePartMasks) draw) {
  const PreparedImage& picture = context.picture;
  OwnedPlane mask;
  // The mask is complete before the blend starts, so a failure in drawing it leaves this face's
  // lips as they were.
  if (FbStatus status = draw(context.heap, landmarks, picture.size, &mask)) return status;
  return FbColorBlend(picture.image, LipRect(landmarks, picture.size), tables, mask.view());
}

// Between the middles of the outer edges.
int MouthHeight(const Landmarks& landmarks) {
  const auto middle = [&](std::span<const uint8_t> edge) {
    FbPoint sum = {};
    // The mean of the edge's slots 2, 3 and 4, so an edge must have at least five. One misplaced
    // point then moves the height by a third of its error.
    for (const int slot : edge.subspan(2, 3)) {
      sum = {sum.x + landmarks[slot].x, sum.y + landmarks[slot].y};
    }
    return FbPoint{sum.x / 3, sum.y / 3};
  };
  // A distance between points, not a difference in y, so that a tilted mouth measures the same.
  return Distance(middle(kUpperLipTop), middle(kLowerLipBottom));
}

// A stroke along the inside of each outer edge; toward the corners the two merge.
FbStatus DrawLinerMask(FbHeap* heap, const Landmarks& landmarks, Size image, OwnedPlane* mask) {
  LipCanvas canvas(landmarks, image);
  if (FbStatus status = canvas.Allocate(heap)) return status;
  // Mouth height and stroke start in image pixels and are divided down to canvas pixels: a height
  // of 96 gives 8, or 4 at a step of 2. A small mouth still gets a stroke of one pixel.
  const int stroke = std::max(MouthHeight(landmarks) / kLinerStrokesPerMouth / canvas.step(), 1);
  Spline edges[] = {canvas.Curve(kUpperLipTop), canvas.Curve(kLowerLipBottom)};
  // The loop below takes edges[0] as the one with the smaller coordinate across the mouth. In the
  // wrong order the depth would not be positive and nothing would be painted.
  if (!canvas.upper_lip_first()) std::swap(edges[0], edges[1]);

  const Extent length = canvas.Length();
  for (int along = length.first; along < length.end; ++along) {
    const int first = canvas.Across(edges[0], along);
    const int end = canvas.Across(edges[1], along);
    // Half the opening limits each stroke. With edges at 100 and 120 and a stroke of 4, rows 100
    // to 103 and 116 to 119 are painted; where the opening is 4, each stroke is 2 deep and they
    // meet. Where the edges touch or cross, nothing is painted.
    const int depth = std::min((end - first) / 2, stroke);
    if (depth <= 0) continue;
    // Each step paints a run as long as the stroke is wide, so that neighbouring runs overlap
    // where an edge is steep.
    const Extent run = {along - depth / 2, along - depth / 2 + stroke};
    canvas.Paint(run, {first, first + depth});
    canvas.Paint(run, {end - depth, end});
  }
  return canvas.Finish(heap, 1, mask);
}

FbStatus SharpenLips(const RetouchContext& context, const Landmarks& landmarks) {
  const PreparedImage& picture = context.picture;
  const FbRect rect = LipRect(landmarks, picture.size);
  // The style counts from 1 to 3 and picks the divisor.
  const int blur_side =
      LongerSide(rect) / kBlursPerMouth[context.settings.lip_sharpening_style - 1];
  if (blur_side < 2) return kFbOk;  // the mouth has no detail that fine

  OwnedPlane lips, blurred;
  if (FbStatus status = FbFacePartMasks(context.heap, landmarks, picture.size, &lips))
    return status;
  if (FbStatus status = FbCopyRectBlurred(context.heap, picture.image, rect, blur_side, &blurred))
    return status;
  const ConstPlane mask = lips.view();
  // The mask is coarser than the picture, and the ratio of the widths is its step: 4000 over 1000
  // is 4, so lips at (800, 1200) of 400 x 200 lie under mask pixels (200, 300) of 100 x 50.
  const FbRect under = Even(Divide(rect, picture.size.width / mask.width));
  // A lower strength sharpens more: the gain runs from 0.3 to 2.5.
  const int strength = 209 - 60 * context.settings.level(kFbLipSharpening) / 255;
  // The identity table leaves the tones alone, so sharpening is the one effect. Intersecting keeps
  // the crop within the mask when rounding to even passes its edge.
  return FbApplyLutWeighted(Component::kY, picture.image, blurred.view(), rect, kIdentityTable,
                            mask.Crop(Intersect(under, mask.bounds())), strength);
}

}  // namespace

FbStatus FbLipTint(const RetouchContext& context) {
  const TraceScope trace(__func__);
  const YccTables tables =
      LipTables(context.settings.lip_color, context.settings.level(kFbLipColor));
  return PaintFaces(context, [&](const Landmarks& landmarks) {
    return TintLips(context, landmarks, tables, FbFacePartMasks);
  });
}

FbStatus FbLipLiner(const RetouchContext& context) {
  const TraceScope trace(__func__);
  const YccTables tables =
      LipTables(context.settings.lip_liner_color, context.settings.level(kFbLipLiner));
  Outcome outcome;
  // A loop of its own instead of PaintFaces, because it asks for plausible landmarks alone, where
  // TakesMakeup asks for more.
  for (const FbFaceWork& face : context.faces) {
    if (face.landmarks_plausible)
      outcome.Add(TintLips(context, face.landmarks, tables, DrawLinerMask));
  }
  return outcome.status();
}

FbStatus FbLipSharpen(const RetouchContext& context) {
  const TraceScope trace(__func__);
  if (context.faces.empty()) return kFbNothingDone;
  const FbStatus status = PaintFaces(
      context, [&](const Landmarks& landmarks) { return SharpenLips(context, landmarks); });
  return IsError(status) ? status : kFbOk;
}

}  // namespace vxcam::beauty
