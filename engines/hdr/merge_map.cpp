/*
 * Turns the light frame's luma into blend weights and paints its faces over them. The blurred luma
 * map comes first; without faces it is the result. Otherwise each light face becomes a disc of 255
 * or 0, decided by comparing it with the dark frame's faces, and a last blur softens the discs'
 * edges. Discs are painted in list order, so where they overlap the later one wins.
 */
#include "engines/hdr/merge_map.h"

#include "engines/common/monotone_curve.h"
#include "engines/hdr/box_filter.h"
#include "engines/hdr/luma_map.h"
#include "platform/trace.h"

namespace vxcam::hdr {
namespace {

constexpr int kBoxPercent = 18;

constexpr CurvePoint kMergeWeightPoints[] = {{154, 0},   {155, 1},   {160, 5},
                                             {176, 41},  {192, 105}, {208, 179},
                                             {224, 223}, {240, 247}, {254, 255}};
constexpr Curve HdrMergeWeightCurve = CurveTable<uint8_t>(kMergeWeightPoints);

// 255 when the dark frame shows the same face and exposes it at least as well, else 0.
uint8_t WeightOfFace(const HdrFaceHit& face, const FaceList& dark_faces) {
  constexpr int kSameFaceOverlapQ10 = 615;
  // Overlap is measured against the larger face, and 615 is about 60 %. Two 100 x 100 faces 30
  // columns apart reach 7000 * 1024 / 10000 = 716 and match; 45 columns apart they reach 563 and
  // don't.
  const auto overlap_q10 = [&](const HdrFaceHit& other) {
    return Area(Intersect(face.rect, other.rect)) * 1024 /
           std::max({Area(face.rect), Area(other.rect), int64_t{1}});
  };
  // std::ranges::max needs a non-empty range.
  if (dark_faces.count == 0) return 0;
  const HdrFaceHit twin = std::ranges::max(dark_faces.span(), {}, overlap_q10);
  return overlap_q10(twin) >= kSameFaceOverlapQ10 && twin.score >= face.score ? 255 : 0;
}

// The face at the map's scale, doubled about its centre and kept inside the map.
FbRect HeadOnMap(FbRect face, int shift, ConstPlane map) {
  const int width = face.width >> shift;
  const int height = face.height >> shift;
  // A face at x 20 and 10 wide gives a head at 15 and 20 wide. Near the left or top edge the head
  // is shifted inwards, not cut.
  FbRect head = {std::max((face.x >> shift) - width / 2, 0),
                 std::max((face.y >> shift) - height / 2, 0), 2 * width, 2 * height};
  if (Right(head) > map.width) head.width = map.width - 1 - head.x;
  if (Bottom(head) > map.height) head.height = map.height - 1 - head.y;
  return head;
}

// By the midpoint method.
void PaintDisc(Plane map, FbPoint centre, int radius, uint8_t value) {
  const auto paint_rows = [&](int distance, int half_width) {
    for (int y : {centre.y - distance, centre.y + distance}) {
      FillPlane(map.Crop(Intersect({centre.x - half_width, y, 2 * half_width, 1}, map.bounds())),
                value);
    }
  };
  paint_rows(0, radius);
  // Each pass paints the rows of two mirrored octants. For radius 3, the rows at distances 3, 2
  // and 1 get half widths 1, 2 and 3.
  for (int x = 0, y = radius, error = 1 - radius; x <= y;) {
    if (error >= 0) error -= 2 * --y;
    error += 2 * ++x + 1;
    paint_rows(y, x);
    paint_rows(x, y);
  }
}

}  // namespace

OwnedPlane crtMergeMap(const HdrStageContext& context, const FbImage& light,
                       const FaceList& dark_faces, const FaceList& light_faces) {
  const TraceScope trace(__func__);
  OwnedPlane map =
      SmoothLumaMap(context, light, HdrMergeWeightCurve, BoxSizeFor(context, light, kBoxPercent));
  if (!map || light_faces.count == 0) return map;

  int widest = 0;
  for (const HdrFaceHit& face : light_faces.span()) {
    const FbRect head = HeadOnMap(face.rect, context.scale_shift, map.view());
    const int radius = head.width / 2;
    PaintDisc(map.view(), {head.x + radius, head.y + head.height / 2}, radius,
              WeightOfFace(face, dark_faces));
    widest = std::max(widest, head.width);
  }
  if (HdrBoxFilter(context.heap, map, (widest >> context.scale_shift) * 8, 1) != kFbOk) return {};
  return map;
}

}  // namespace vxcam::hdr
