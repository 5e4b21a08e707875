/*
 * Marks the skin of the faces in a mask with one cell per kSpotCell pixels each way, and records a
 * mean skin colour for each face. Every face is first matched by colour into the shared mask. The
 * mask is then dilated, reduced to the regions that matter, rid of holes, and shrunk back by the
 * same radius. The order counts: the dilation joins broken patches before they are labelled and
 * measured, and the shrinking restores the outline afterwards.
 */
#include "engines/beauty/retouch/skin/spot_skin_mask.h"

#include <numeric>

#include "engines/beauty/geometry/face_regions.h"
#include "engines/beauty/geometry/points.h"
#include "engines/beauty/geometry/region_fill.h"
#include "engines/beauty/image/dilate.h"
#include "engines/beauty/image/formats.h"
#include "engines/beauty/image/jobs.h"
#include "engines/beauty/retouch/skin/face_color.h"
#include "engines/beauty/retouch/skin/holes.h"

namespace vxcam::beauty {
namespace {

constexpr int kCellsPerJob = 1 << 13;

// Marks the cells about a face whose first pixel has its colour.
FbStatus MarkFace(const PreparedImage& picture, const FbImage& work, const FbFaceWork& record,
                  Plane mask, Ycc* mean) {
  const Size space = picture.face_size;
  const auto [x, y, w, h] = record.work_rect;
  FaceColor color;
  // The colour is learnt from the middle two thirds of the face in the work image, away from hair
  // and background: a width of 120 is read from 20 to 100. It is then matched against pixels of
  // the full picture.
  if (FbStatus status =
          color.Measure(work, {x + w / 6, y + h / 6, w - w / 3, h - h / 3}, SkinTolerance::kNormal,
                        std::min(w, h), std::min(space.width, space.height))) {
    return status;
  }
  const FbRect head = FbGrowFaceRectByAngle(record.face, space.width, space.height);
  const FbRect pixels = picture.face_to_image()(head);
  FbRect cells = ScaleQ10::Between(space, {mask.width, mask.height})(head);
  if (IsInterleaved422(picture.image.format)) cells.x &= ~1;
  cells = FbRectClip(cells, mask.width, mask.height);

  // In bands of rows, each worker summing its own; whole sums come out the same in any order.
  struct Sums {
    int64_t luma = 0, cb = 0, cr = 0, count = 0;
  } sums[kWorkerCount];
  // Workers need no lock: each writes mask rows of its own band and adds to its own sums. Cells
  // are only ever set here, so faces that overlap add to each other's marks, and each still counts
  // the shared cells in its mean.
  FbRunRowJobs(
      cells.height, RowsPerJob(cells.width, kCellsPerJob), [&](int first, int end, int worker) {
        Sums& sum = sums[worker];
        for (int j = first; j < end; ++j) {
          for (int i = 0; i < cells.width; ++i) {
            const Ycc pixel = NearestPixel(picture.ycc, (pixels.x & ~1) + kSpotCell * i,
                                           pixels.y + kSpotCell * j);
            if (!color.Matches(pixel)) continue;
            mask.At(cells.x + i, cells.y + j) = kSkin;
            sum = {sum.luma + pixel.y, sum.cb + pixel.cb, sum.cr + pixel.cr, sum.count + 1};
          }
        }
      });
  const Sums total = std::accumulate(sums, sums + kWorkerCount, Sums(), [](Sums a, Sums b) {
    return Sums{a.luma + b.luma, a.cb + b.cb, a.cr + b.cr, a.count + b.count};
  });
  // Guards the divisions below. The mean is then left unwritten, and the caller stops at this
  // face.
  if (total.count == 0) return kFbNothingDone;
  *mean = {uint8_t(total.luma / total.count), uint8_t(total.cb / total.count),
           uint8_t(total.cr / total.count)};
  return kFbOk;
}

int ClosingRadius(const RetouchContext& context) {
  int64_t widest = 0;
  for (const FbFaceWork& record : context.faces)
    widest = std::max<int64_t>(widest, record.work_rect.width);
  const int64_t cells =
      widest * context.picture.size.width / context.picture.face_size.width / kSpotCell;
  // A tenth of the cells, rounded down and capped: 34 give 3, 50 or more give 5, and fewer than 10
  // give 0.
  return int(std::min<int64_t>(cells / 10, 5));
}

bool TouchesAFace(const RetouchContext& context, const FbRegion& region) {
  const ScaleQ10 scale = context.picture.face_to_image();
  // From face space to image pixels, then to cells of 8 pixels, rounded to nearest: 100 at a
  // factor of 2048 is 200 pixels, or 25 cells. The shift has to agree with kSpotCell.
  const auto to_cells = [](int value, int factor) {
    return RoundShift(TimesQ10(value, factor), 3);
  };
  const FbRect extent = {region.left, region.top, region.right - region.left,
                         region.bottom - region.top};
  return std::ranges::any_of(context.faces, [&](const FbFaceWork& record) {
    const auto [x, y, w, h] = record.face.rect;
    return Touch(extent, {to_cells(x, scale.x), to_cells(y, scale.y), to_cells(w, scale.x),
                          to_cells(h, scale.y)});
  });
}

// Keeps the large regions that touch a face, if any is large, and fills the holes in them.
FbStatus KeepWholeFaces(const RetouchContext& context, Plane mask) {
  RegionList regions;
  const FbStatus labelled = FbLabelRegions(context.heap, mask, &regions, kSkin);
  if (IsError(labelled)) return labelled;
  // Large is measured against half a percent of the mask, 937 cells for one of 500 x 375. The
  // answer is taken before the faces are considered, so the mask is cleared below even when no
  // large region touches a face.
  const bool any_large = FbRegionsMarkLarge(&regions, mask.width * mask.height / 200) == kFbOk;
  for (FbRegion& region : regions) region.candidate &= TouchesAFace(context, region);
  if (any_large) {
    FillPlane(mask, kNotSkin);
    // The region list still holds the shapes after the mask is wiped, which is what allows them to
    // be drawn again.
    FbFillRegionLabels(mask, regions, kSkin);
  }
  for (const FbRegion& region : regions) {
    if (!region.candidate) continue;
    RegionList holes;
    // Searched in the redrawn mask, so that a dropped patch inside a kept region counts as part of
    // the hole.
    if (FbStatus status = FindHoles(context.heap, mask, region.box(), &holes)) return status;
    FbFillRegionLabels(mask, holes, kSkin);
  }
  return kFbOk;
}

}  // namespace

FbStatus FbSpotSkinMask(const RetouchContext& context, const FbImage& work, SpotSkin* skin) {
  FbHeap* const heap = context.heap;
  const PreparedImage& picture = context.picture;
  if (!IsRetouchFormat(picture.image.format)) return kFbUnsupportedMaskFormat;
  // Rounded up, so that a partial cell at the right or bottom edge has a place too. It starts as
  // all kNotSkin because marking a face never clears a cell.
  skin->mask = OwnedPlane::Filled(heap, DivideRoundingUp(picture.size.width, kSpotCell),
                                  DivideRoundingUp(picture.size.height, kSpotCell), kNotSkin);
  skin->means = HeapArray<Ycc>::Allocate(heap, context.faces.size());
  if (!skin->mask || !skin->means) return kFbNoMemory;
  const Plane mask = skin->mask.view();
  // The means keep the order of context.faces, one entry for each face.
  for (int i = 0; const FbFaceWork& record : context.faces) {
    if (FbStatus status = MarkFace(picture, work, record, mask, &skin->means[i++])) return status;
  }

  const int radius = ClosingRadius(context);
  if (FbStatus status = FbMaskDilate(heap, mask, mask, radius, kSkin, kNotSkin)) return status;
  if (FbStatus status = KeepWholeFaces(context, mask)) return status;
  // Growing kNotSkin by the same radius undoes the outward growth of the first pass, while gaps
  // that were closed or filled in between stay skin.
  return FbMaskDilate(heap, mask, mask, radius, kNotSkin, kSkin);
}

}  // namespace vxcam::beauty
