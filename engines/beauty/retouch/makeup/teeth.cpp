// Teeth whitening: fixed curves under a soft mask of the band between the lips.
#include "engines/beauty/analysis/mouth_band.h"
#include "engines/beauty/analysis/mouth_patch.h"
#include "engines/beauty/context/outcome.h"
#include "engines/beauty/geometry/face_records.h"
#include "engines/beauty/geometry/face_regions.h"
#include "engines/beauty/geometry/plane_rotation.h"
#include "engines/beauty/geometry/points.h"
#include "engines/beauty/image/box_filter.h"
#include "engines/beauty/image/cell_blend.h"
#include "engines/beauty/retouch/makeup/blurred_luma.h"
#include "engines/beauty/retouch/makeup/curves.h"
#include "engines/beauty/retouch/makeup/stages.h"
#include "platform/trace.h"

namespace vxcam::beauty {
namespace {

constexpr int kBlursPerMouth = 18;
constexpr int kLeastBlurSide = 5;

// Rectangles and masks count in steps of the mouth's grid.
struct TeethMask {
  // One weight for each grid step in `rect`; the two have the same size.
  OwnedPlane weights;
  FbRect rect;
};

// 1 on the teeth, turned as they lie in the picture.
FbStatus FindTeeth(FbHeap* heap, const FbImage& image, const MouthPlace& mouth,
                   const FbMouthContourRecord& contours, OwnedPlane& teeth) {
  OwnedPlane band;
  if (FbStatus status = FindMouthBand(heap, image, mouth, contours, &band)) return status;
  // The band is found in the mouth's own upright grid, so it is turned back to the angle at which
  // the mouth lies in the picture.
  return FbRotatePlane(heap, band.view(), -mouth.grid.angle, teeth);
}

// However thin the row of teeth, its middle gets the full effect.
void RaiseToFullWeight(Plane weights) {
  const int most = *std::max_element(weights.data, weights.Row(weights.height));
  // Stretches the weights so that the largest becomes 255: with a peak of 100, a weight of 50
  // becomes 127. A mask without teeth has a peak of 0 and is left as it is, which also avoids
  // dividing by it.
  if (most > 0) ApplyTable(MakeTable([&](int weight) { return weight * 255 / most; }), weights);
}

FbStatus Soften(FbHeap* heap, ConstPlane teeth, FbPoint centre, FbRect picture, TeethMask& mask) {
  const int length = std::max(teeth.width, teeth.height);
  // A rounded eighteenth of the longer side, made odd so that the filter has a middle: 360 gives
  // 20 and then 21, while 60 gives 3 and is raised to 5.
  const int side = std::max((length + kBlursPerMouth / 2) / kBlursPerMouth, kLeastBlurSide) | 1;
  // Room for the whole blur. A box of side 5 reaches 2 cells per pass, so four passes reach 8,
  // within the margin of 10, and the weights fade to 0 before the edge, except where the picture
  // cuts the rectangle.
  const int margin = 2 * side;
  mask.rect =
      Intersect(CentredOn(centre, teeth.width + 2 * margin, teeth.height + 2 * margin), picture);
  mask.weights = OwnedPlane::Allocate(heap, mask.rect.width, mask.rect.height);
  if (!mask.weights) return kFbNoMemory;

  const Plane weights = mask.weights.view();
  // Where the teeth lie without the margin. Clipping may have moved the corner of mask.rect, so
  // the loop finds each teeth cell through grid coordinates and not through a fixed offset.
  const FbRect placed = CentredOn(centre, teeth.width, teeth.height);
  for (int y = 0; y < weights.height; ++y) {
    for (int x = 0; x < weights.width; ++x) {
      const int column = mask.rect.x + x - placed.x;
      const int row = mask.rect.y + y - placed.y;
      // Writes each cell, also outside the teeth, because the plane was allocated without being
      // filled. Teeth become 255 so that the blur has the full range to fade over.
      weights.At(x, y) = teeth.Contains(column, row) && teeth.At(column, row) ? 255 : 0;
    }
  }
  if (FbStatus status = FbBoxFilterRepeat(heap, weights, side, kSofteningPasses)) return status;
  RaiseToFullWeight(weights);
  return kFbOk;
}

FbStatus WhitenTeeth(const RetouchContext& context, const FbFaceWork& work,
                     const YccTables& tables) {
  const PreparedImage& picture = context.picture;
  if (!work.analysis || !work.analysis->mouth.valid) return kFbNothingDone;
  const auto mouth = LocateMouth(InImageSpace(work.face, picture), picture.size);
  if (!mouth) return kFbBadArgument;
  const auto [centre, width, height, angle, step] = mouth->grid;
  const FbRect reduced = {0, 0, picture.size.width / step, picture.size.height / step};
  // A mouth that reaches past the picture is skipped altogether; the blur margin added later is
  // merely clipped.
  if (!FbRectInside(TurnedBounds(centre, width, height, angle), reduced.width, reduced.height))
    return kFbNothingDone;

  OwnedPlane teeth;
  TeethMask mask;
  if (FbStatus status = FindTeeth(context.heap, picture.image, *mouth, work.analysis->mouth, teeth))
    return status;
  if (FbStatus status = Soften(context.heap, teeth.view(), centre, reduced, mask)) return status;
  const FbRect rect = FbRectScale(mask.rect, step * kOneQ10, step * kOneQ10);
  // The blend finds a pixel's weight by shifting, so the step must be a power of two: a step of 4
  // gives shifts of 2. The origin is the rectangle's corner in image pixels, where the first
  // weight belongs.
  const CellMap weights = {mask.weights.view(), {FbLog2(step), FbLog2(step)}, {rect.x, rect.y}};
  FbLutBlendMasked(picture.ycc, rect, tables, weights);
  return kFbOk;
}

}  // namespace

FbStatus FbPerFaceLutPass(const RetouchContext& context) {
  const TraceScope trace(__func__);
  const YccTables tables = AtLevel(FbLutPassTables, context.settings.level(kFbTeethWhitening));
  Outcome outcome;
  for (const FbFaceWork& face : context.faces) {
    outcome.Add(WhitenTeeth(context, face, tables));
    // The first failure ends the stage, and faces already whitened stay so. A face without visible
    // teeth gives kFbNothingDone and does not stop the others.
    if (outcome.failed()) break;
  }
  return outcome.status();
}

}  // namespace vxcam::beauty
