/*
 * Marks the tooth pixels between the lips, starting from lip contours traced earlier. Guides
 * brings the contours to the size of the patch, RednessEdges then finds in each trusted column
 * where redness drops below the upper lip and rises again towards the lower one, and ToothTest
 * picks the bright, pale pixels in between. FindMouthBand samples the patches and allocates the
 * mask before handing over to FbCurveBandMap.
 */
#include "engines/beauty/analysis/mouth_band.h"

#include "engines/beauty/image/linear_resize.h"
#include "engines/beauty/image/small_means.h"

namespace vxcam::beauty {
namespace {

constexpr int kLeastBandPixels = 9;

// The contours at the scale of the patch in hand.
struct Guides {
  [[nodiscard]] bool Load(FbHeap* heap, const FbMouthContourRecord& contours, int face_width,
                          ConstPlane patch) {
    // Converts by the ratio of face widths and clamps into the patch: row 30 traced on a face 200
    // wide becomes 45 on one 300 wide. The product is 64-bit so that it cannot overflow.
    const auto scale = [&](int64_t value, int count) {
      return int(std::clamp<int64_t>(value * face_width / contours.face_width, 0, count - 1));
    };
    const auto load = [&](const HeapArray<int32_t>& path) {
      auto rows = HeapArray<int32_t>::Allocate(heap, patch.width);
      // Resampling fits the number of columns to the patch; the rows stored in them still need
      // scaling, which the next step does.
      if (rows) FbResampleCurve(path.span(), rows.span());
      for (int32_t& row : rows) row = scale(row, patch.height);
      return rows;
    };
    first = scale(contours.first_column, patch.width);
    last = scale(contours.last_column, patch.width);
    return (upper = load(contours.upper)) && (gap = load(contours.gap)) &&
           (lower = load(contours.lower));
  }

  HeapArray<int32_t> upper;
  HeapArray<int32_t> gap;
  HeapArray<int32_t> lower;
  int first = 0;
  int last = 0;
};

// What is redder than the middle of the mouth is gum or lip; what is dark is no tooth either.
struct ToothTest {
  static ToothTest Along(const Guides& guides, ConstPlane luma, ConstPlane cr) {
    int reddest = 0;
    int luma_sum = 0;
    for (int x = guides.first; x <= guides.last; ++x) {
      reddest = std::max<int>(reddest, cr.At(x, guides.gap[x]));
      luma_sum += luma.At(x, guides.gap[x]);
    }
    // Compares the mean luma along the gap with 80 without dividing: over 100 columns, a sum of
    // 7900 is dim. A dim mouth gets the lower threshold, or its teeth would fail the test.
    const bool dim = luma_sum < 80 * (guides.last - guides.first + 1);
    return {dim ? 50 : 60, reddest};
  }

  bool Passes(int luma, int cr) const { return luma >= darkest && cr <= reddest; }

  int darkest;
  int reddest;
};

// Columns outside the trusted run take the value of its nearest end, so this has to follow the
// loop that fills the run. An empty span means the caller does not want the rows.
void ExtendLevel(std::span<int32_t> rows, int first, int last) {
  if (rows.empty()) return;
  std::ranges::fill(rows.first(first), rows[first]);
  std::ranges::fill(rows.subspan(last + 1), rows[last]);
}

}  // namespace

FbStatus FbCurveBandMap(FbHeap* heap, int face_width, ConstPlane luma, ConstPlane cr,
                        const FbMouthContourRecord& contours, Plane mask, std::span<int32_t> top,
                        std::span<int32_t> bottom) {
  if (!mask) return kFbBadArgument;
  FillPlane(mask, 0);
  // The mask is already cleared here, but `top` and `bottom` are left as they were. The width
  // check also protects the division in Guides::Load.
  if (!contours.valid || contours.face_width < 1) return kFbNothingDone;

  Guides guides;
  const OwnedPlane smoothed = OwnedPlane::Filled(heap, cr.width, cr.height, 128);
  if (!smoothed || !guides.Load(heap, contours, face_width, cr)) return kFbNoMemory;
  FbVerticalMean5(cr, smoothed.view());
  const RednessEdges edges(cr, smoothed.view());
  const ToothTest tooth = ToothTest::Along(guides, luma, cr);

  int count = 0;
  for (int x = guides.first; x <= guides.last; ++x) {
    const int gap = guides.gap[x];
    // Taking the smaller of upper and gap keeps the search from starting below the gap where the
    // paths cross. Both searches include the gap's row, so first_row <= gap <= last_row.
    const int first_row = edges.SteepestFall(x, std::min(guides.upper[x], gap), gap);
    const int last_row = edges.SteepestRise(x, gap, guides.lower[x]);
    for (int y = first_row; y <= last_row; ++y) {
      count += mask.At(x, y) = tooth.Passes(luma.At(x, y), cr.At(x, y));
    }
    if (!top.empty()) top[x] = first_row;
    if (!bottom.empty()) bottom[x] = last_row;
  }
  ExtendLevel(top, guides.first, guides.last);
  ExtendLevel(bottom, guides.first, guides.last);
  // The mask and the rows stay filled in even when there are too few pixels.
  return count < kLeastBandPixels ? kFbNothingDone : kFbOk;
}

FbStatus FindMouthBand(FbHeap* heap, const FbImage& image, const MouthPlace& place,
                       const FbMouthContourRecord& contours, OwnedPlane* mask,
                       std::span<int32_t> top, std::span<int32_t> bottom) {
  OwnedPlane luma, cr;
  if (FbStatus status = FbSampleRotatedLumaChroma(heap, image, place.grid, &luma, &cr))
    return status;
  *mask = OwnedPlane::Allocate(heap, place.grid.width, place.grid.height);
  if (!*mask) return kFbNoMemory;
  return FbCurveBandMap(heap, place.face_width, luma.view(), cr.view(), contours, mask->view(), top,
                        bottom);
}

}  // namespace vxcam::beauty
