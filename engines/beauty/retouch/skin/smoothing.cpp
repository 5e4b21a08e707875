// Skin smoothing. It crosses five coordinate spaces:
//   image       the picture at full resolution, which only the final blend touches;
//   face        in which the faces and the regions of skin are given;
//   mask        the work image's, in which the skin is found and its luma measured;
//   processing  in which the largest face is about 222 pixels wide, and the regions are smoothed;
//   analysis    a rectangle of the processing space around one region, the smoothed planes'.
#include <optional>

#include "engines/beauty/context/outcome.h"
#include "engines/beauty/geometry/points.h"
#include "engines/beauty/image/box_filter.h"
#include "engines/beauty/image/jobs.h"
#include "engines/beauty/image/pointwise.h"
#include "engines/beauty/image/small_means.h"
#include "engines/beauty/retouch/skin/skin_regions.h"
#include "engines/beauty/retouch/skin/stages.h"
#include "engines/beauty/retouch/skin/tile_blend.h"
#include "engines/beauty/retouch/skin/work_image.h"
#include "platform/trace.h"

namespace vxcam::beauty {
namespace {

constexpr int kMaskProgress = 10;
constexpr int kDarkestLoneSkin = 70;  // a darker region counts only as part of a face

// Around a region's box, the blend reaches two pixels of the mask and this many processing pixels
// beyond.
constexpr int kBlendMargin = 8;
// The analysis reaches two processing pixels further, and counts its two mask pixels in image
// pixels, of which there are never fewer: the blend lies inside it.
constexpr int kAnalysisMargin = kBlendMargin + 2;

// The blend goes a group of tile rows at a time, in jobs of a few.
constexpr int kTileRowsPerJob = 32;
constexpr int kTileRowsPerGroup = kWorkerCount * kTileRowsPerJob;

// The processing space makes the largest face about this wide, in pixels.
constexpr int kFaceSide = 222;

// The broad style softens by a box that reaches 3 pixels where the shorter side of the planes is
// at most about a face's width, a little under kFaceSide, and 6 beyond.
constexpr int kFaceSizedSide = 220;
constexpr int kReachWithinAFace = 3;
constexpr int kReachBeyondAFace = 6;

// The other styles' 4 x 4 mean softens the weights too where the shorter side is above 64, unless
// a processing pixel spans two and a half face pixels or more.
constexpr int kLongestSharpSide = 64;
constexpr int kMostHalfFacePixels = 4;

// The gain of a level, 0 to 2048: a parabola.
constexpr int FbSkinLevelCurve(int level) {
  return (2048 * Square(level) + 3 * Square(255) / 10) / Square(255);
}
static_assert(FbSkinLevelCurve(4) == 0 && FbSkinLevelCurve(25) == 19 &&
              FbSkinLevelCurve(50) == 79 && FbSkinLevelCurve(100) == 315 &&
              FbSkinLevelCurve(127) == 508 && FbSkinLevelCurve(200) == 1260 &&
              FbSkinLevelCurve(255) == 2048);

// How far, in luma levels, the guarded blend's bounds sink: the higher the level, the darker a
// pixel may be and still be filled in as a blemish.
constexpr int BoundSlack(int gain) { return RoundShift(5 * (gain / 2 + 128), 7); }
static_assert(BoundSlack(0) == 5 && BoundSlack(2048) == 45);

Size ProcessingSize(const RetouchContext& context) {
  constexpr int kLeastScaleQ12 = 819;
  constexpr int kSideWithoutFaces = 1024;
  const PreparedImage& picture = context.picture;
  const auto [width, height] = picture.size;
  const int Size::*longer = width > height ? &Size::width : &Size::height;
  const int full = picture.size.*longer;

  int64_t side = std::min(full, kSideWithoutFaces);
  if (const FbFaceWork* longest = context.LongestFace()) {
    const int64_t face = int64_t{width} * LongerSide(longest->face.rect) / picture.face_size.width;
    const int64_t scale_q12 = std::max<int64_t>((kFaceSide << 12) / face, kLeastScaleQ12);
    side = std::max<int64_t>(RoundShift(full * scale_q12, 12), picture.work_size.*longer);
    side = std::min<int64_t>(side, picture.face_size.*longer);
  }
  return {int(width * side / full) & ~1, int(height * side / full) & ~1};
}

// Of the largest face or, without faces, of the largest region.
int64_t SubjectArea(const RetouchContext& context, const SkinRegions& regions) {
  if (const FbFaceWork* largest = context.LargestFace()) return Area(largest->face.rect);
  int64_t area = 0;
  for (const SkinRegion& region : regions.found()) area = std::max(area, Area(region.rect));
  return area;
}

// Two pixels of the skin mask, in pixels of a larger space.
int TwoMaskPixels(int mask_side, int side) {
  return RoundShift((2 << 20) / std::max(RatioQ10(mask_side, side), 1), 10);
}

// Hides the edge of the rectangle from the wide blur that follows. The frame's bottom and right
// stand one pixel in from the edge: the last row, and the last column between the top and bottom
// of the frame, keep their weights.
void ClearFrame(Plane weights, int thickness) {
  const auto clear = [&](FbRect rect) { FillWithin(weights, rect, 0); };
  clear({0, 0, weights.width, thickness});
  clear({0, weights.height - thickness - 1, weights.width, thickness});
  clear({0, 0, thickness, weights.height - 1});
  clear({weights.width - thickness - 1, 0, thickness, weights.height - 1});
}

// The first image column or row of a tile: the centre of its processing pixel.
int TileEdge(int position, int factor_q10, int limit) {
  return int(std::min<int64_t>(RoundShift((int64_t{2} * position + 1) * factor_q10, 11), limit));
}

class RegionSmoother {
 public:
  RegionSmoother(const RetouchContext& context, const FbImage& work, const SkinMask& mask,
                 Size processing, int64_t subject_area)
      : context_(context),
        style_(context.settings.smoothing),
        picture_(context.picture),
        work_luma_(YccView::Of(work).y),
        mask_(mask),
        size_(processing),
        subject_area_(subject_area),
        gain_(FbSkinLevelCurve(context.settings.level(kFbSkinSmoothing))) {}

  FbStatus Smooth(const SkinRegion& region, RowProgress progress) const {
    const int skin_luma = SkinLuma(region.rect);
    const bool worth_it = style_.every_region && skin_luma >= kDarkestLoneSkin;
    if (!region.belongs_to_face && !worth_it) return kFbNothingDone;

    const FbRect analysis = AnalysisRect(region.rect);
    const FbRect blend = BlendRect(region.rect);
    if (IsEmpty(blend)) return kFbNothingDone;
    if (Intersect(blend, analysis) != blend) return kFbFailed;

    SmoothedRegion smoothed;
    if (FbStatus status = FbLocalVarianceSmooth(context_.heap, Setup(), analysis, region.features,
                                                progress, &smoothed)) {
      return status;
    }
    const Plane targets = smoothed.luma.view();
    const Plane weights = smoothed.weights.view();
    if (FbStatus status = Soften(targets, weights, progress)) return status;
    const FbRect part = {blend.x - analysis.x, blend.y - analysis.y, blend.width, blend.height};
    return Blend(blend, targets.Crop(part), weights.Crop(part), skin_luma, progress);
  }

 private:
  SmoothingSetup Setup() const {
    return {.image = picture_.image,
            .skin_map = mask_.map.view(),
            .processing_width = size_.width,
            .processing_height = size_.height,
            .face_space_width = picture_.face_size.width,
            .face_space_height = picture_.face_size.height,
            .largest_face_area = subject_area_,
            .level_gain = gain_,
            .style = style_,
            .chroma_level = mask_.chroma_level};
  }

  // The mean of the region's skin, but at most 7/8 of the mean of its whole box.
  int SkinLuma(FbRect region) const {
    const ConstPlane map = mask_.map.view();
    const ScaleQ10 scale = mask_.FaceToMap(picture_.face_size);
    const int right = std::min(TimesQ10(Right(region) - 1, scale.x), map.width - 1);
    const int bottom = std::min(TimesQ10(Bottom(region) - 1, scale.y), map.height - 1);
    int sum = 0, count = 0, skin_sum = 0, skin_count = 0;
    for (int y = TimesQ10(region.y, scale.y); y <= bottom; ++y) {
      for (int x = TimesQ10(region.x, scale.x); x <= right; ++x, ++count) {
        const bool is_skin = map.At(x, y) == kSkin;
        sum += work_luma_.At(x, y);
        skin_sum += is_skin ? work_luma_.At(x, y) : 0;
        skin_count += is_skin;
      }
    }
    if (skin_count == 0) return 0;
    const int mean = sum / count;
    return std::min(mean - mean / 8, skin_sum / skin_count);
  }

  // The region in processing space, with margins before and after it, ending by `limit`. The
  // margins after it are counted from its end, the row or column after its last.
  FbRect Grown(FbRect region, FbPoint before, FbPoint after, Size limit) const {
    const ScaleQ10 scale = FaceToProcessing();
    const int x = std::max((region.x * scale.x >> 10) - before.x, 0) & ~1;
    const int y = std::max((region.y * scale.y >> 10) - before.y, 0);
    const int right = std::min((Right(region) * scale.x >> 10) + after.x, limit.width);
    const int bottom = std::min((Bottom(region) * scale.y >> 10) + after.y, limit.height);
    return {x, y, (right - x) & ~1, (bottom - y) & ~1};
  }

  // Its margin below is counted from the region's last row.
  FbRect AnalysisRect(FbRect region) const {
    const int margin =
        kAnalysisMargin + std::max(TwoMaskPixels(work_luma_.width, picture_.size.width),
                                   TwoMaskPixels(work_luma_.height, picture_.size.height));
    return Grown(region, {margin, margin}, {margin, margin - 1}, size_);
  }

  // Its margins after the region are counted from the region's last column and row, and it ends
  // before the processing space's last column and row.
  FbRect BlendRect(FbRect region) const {
    const int x = kBlendMargin + TwoMaskPixels(work_luma_.width, size_.width);
    const int y = kBlendMargin + TwoMaskPixels(work_luma_.height, size_.height);
    return Grown(region, {x, y}, {x - 1, y - 1}, {size_.width - 1, size_.height - 1});
  }

  FbStatus Soften(Plane targets, Plane weights, RowProgress progress) const {
    FbHeap* const heap = context_.heap;
    const int shorter_side = std::min(weights.width, weights.height);
    if (style_.broad) {
      const int reach = shorter_side <= kFaceSizedSide ? kReachWithinAFace : kReachBeyondAFace;
      ClearFrame(weights, reach);
      if (FbStatus status = FbBoxFilter(heap, weights, 2 * reach)) return status;
      return FbBoxFilter(heap, targets, 2 * reach);
    }
    const int half_face_pixels = 2 * picture_.face_size.width / size_.width;
    if (half_face_pixels <= kMostHalfFacePixels && shorter_side > kLongestSharpSide) {
      if (FbStatus status = FbBoxMean4x4(heap, weights, progress)) return status;
    }
    return FbBoxMean4x4(heap, targets, progress);
  }

  FbStatus Blend(FbRect rect, ConstPlane targets, ConstPlane weights, int skin_luma,
                 RowProgress progress) const {
    const ScaleQ10 scale = ProcessingToImage();
    const auto edges = HeapArray<int>::Allocate(context_.heap, rect.width + 1);
    if (!edges) return kFbNoMemory;
    for (int i = 0; i <= rect.width; ++i)
      edges[i] = TileEdge(rect.x + i, scale.x, picture_.size.width);

    const auto bounds = FbSkinBoundTables::For(skin_luma, BoundSlack(gain_));
    std::optional<TileBlender> blenders[kWorkerCount];
    for (std::optional<TileBlender>& blender : blenders) {
      blender.emplace(context_.heap, picture_.ycc.y, edges.span(), style_, bounds);
      if (!*blender) return kFbNoMemory;
    }

    const auto tiles = [&](int k) { return TileRow{targets.Row(k), weights.Row(k)}; };
    const auto top = [&](int k) { return TileEdge(rect.y + k, scale.y, picture_.size.height); };
    // Each row of tiles covers rows of its own. A group's progress is told before it is blended,
    // on this thread; a report that asks to stop still lets the rows up to its own be blended.
    for (int group = 0; group < rect.height; group += kTileRowsPerGroup) {
      int end = std::min(group + kTileRowsPerGroup, rect.height);
      bool cancelled = false;
      for (int k = group; k < end && !cancelled; ++k) {
        cancelled = progress.Cancelled(k == rect.height - 1 ? k : k + 2, rect.height);
        if (cancelled) end = k + 1;
      }
      FbRunRowJobs(end - group, kTileRowsPerJob, [&](int first, int last, int worker) {
        for (int k = group + first; k < group + last; ++k) {
          const TileRow below = k == rect.height - 1 ? TileRow{} : tiles(k + 1);
          blenders[worker]->BlendBand(tiles(k), below, top(k), top(k + 1) - top(k));
        }
      });
      if (cancelled) return kFbCancelled;
    }
    return kFbOk;
  }

  ScaleQ10 FaceToProcessing() const { return ScaleQ10::Between(picture_.face_size, size_); }
  ScaleQ10 ProcessingToImage() const { return ScaleQ10::Between(size_, picture_.size); }

  const RetouchContext& context_;
  const SmoothingStyle style_;
  const PreparedImage& picture_;
  const Channel work_luma_;
  const SkinMask& mask_;
  const Size size_;
  const int64_t subject_area_;
  const int gain_;
};

}  // namespace

FbStatus FbSkinSmooth(const RetouchContext& context) {
  const TraceScope trace(__func__);
  const auto report = [&](int percent) {
    return !context.progress.Report(Progress::kAdvance, percent);
  };
  OwnedImage work;
  if (FbStatus status = MakeWorkImage(context, &work)) return status;
  SkinMask mask;
  if (FbStatus status = context.faces.empty() ? FbSkinMapBase(context.heap, *work, &mask)
                                              : FbSkinMapRefine(context, *work, &mask)) {
    return status;
  }
  if (report(kMaskProgress)) return kFbCancelled;
  if (context.faces.empty() && !context.settings.run_without_faces) return kFbNothingDone;

  SkinRegions regions;
  if (FbStatus status = FindSkinRegions(context, mask, &regions)) return status;
  const Size processing = ProcessingSize(context);
  if (processing.width == 0 || processing.height == 0) return kFbNothingDone;

  const RegionSmoother smoother(context, *work, mask, processing, SubjectArea(context, regions));
  Outcome outcome;
  for (const SkinRegion& region : regions.found()) {
    outcome.Add(smoother.Smooth(region, {report, int(context.faces.size()) + regions.count}));
    if (outcome.failed()) break;
  }
  return outcome.status();
}

}  // namespace vxcam::beauty
