// The forms of the sparse bilateral filter that serve edges and mosaics.
#include "engines/common/numeric.h"
#include "engines/superphoto/denoise/sparse_bilateral.h"
#include "engines/superphoto/denoise/sparse_taps.h"
#include "engines/superphoto/filters/mask_strip.h"
#include "engines/superphoto/runtime/gray_image.h"
#include "engines/superphoto/runtime/log.h"

namespace vxcam::superphoto {
namespace {

// The widest tap reaches six columns, and the interior stays one column further from the sides.
// Inner serves both the interior pass and the frame strips, so the two meet without a gap.
constexpr int kInnerColumn = kSparseColumns + 1;

// Starts with the pixel's own weight, which callers give above 0, so the later division by
// `weight` holds even if no sample is close. With pixel 100, own weight 30 and a sample of 110,
// the sample weighs 20 and the mean is 5200 / 50 = 104. A sample that differs by 30 or more adds
// nothing.
struct TentSums {
  TentSums(int pixel, int own_weight)
      : centre(pixel), weight(own_weight), sum(own_weight * pixel) {}
  void Add(int sample) {
    weight += TentWeight(sample - centre);
    sum += TentWeight(sample - centre) * sample;
  }

  int centre;
  int weight;
  int sum;
};

int MaskLevel(ConstPlane mask, int x, int y, int highest) {
  return HasSamples(mask) ? std::min<int>(mask.ClampedAt(x, y), highest) : 0;
}

// The area that has all its taps inside `outer`.
FbRect Inner(FbRect outer) {
  return {outer.x + kInnerColumn, outer.y + kSparseRows, outer.width - 2 * kInnerColumn,
          outer.height - 2 * kSparseRows};
}

template <typename T>
void FilterAndBlend(PlaneView<const T> image, PlaneView<T> work, _VDRect rect, ConstPlane mask,
                    float strength) {
  static constexpr auto kTaps = SparseTaps(kSparseRows, 1, 1);
  // The ratio of the widths also maps the rows, so the mask needs the image's proportions.
  const MaskScale mask_index(mask.width, image.width);
  // Inner keeps every tap inside the image, which is why the positions below are not clamped.
  Region::Of(Inner(AreaInside(rect, image.bounds()))).ForEach([&](int x, int y) {
    TentSums sums(image.At(x, y), 2 * kTentHeight);
#pragma GCC unroll 16
    for (const Offset tap : kTaps) sums.Add(image.At(x + tap.x, y + tap.y));
    const int level = MaskLevel(mask, mask_index(x), mask_index(y), 9);
    // Each mask level counts as much as one step of strength: strength 3 and level 4 give a share
    // of 0.7.
    const float share = std::min(0.1f * float(level) + 0.1f * strength, 1.0f);
    // The quotient is an integer, so its fraction is lost before the blend; FilterEdge keeps it.
    work.At(x, y) =
        SaturateCast<T>((1 - share) * float(sums.centre) + share * float(sums.sum / sums.weight));
  });
}

// The nearest index inside that has the same place in a pattern of `period`.
int ClampInPhase(int index, int extent, int period) {
  // With extent 10 and period 2, index -3 becomes 1 and index 11 becomes 9, so odd stays odd. Only
  // an extent below the period loses the phase, and then the last line yields 0.
  if (index < 0) index += AlignUp(-index, period);
  if (index >= extent) index -= AlignUp(index - extent + 1, period);
  return std::max(index, 0);
}

// How far the taps of column x move. An area that starts away from the left edge starts shifted.
int TapShift(int x, int first_x, int width) {
  // In an image 100 wide, an area from column 0 has shift 6 up to column 5, then 0, then -6 from
  // column 94. An area from column 93 begins at -6 and has -12 from column 94.
  const auto passed = [&](int column) { return first_x <= column && column <= x ? 1 : 0; };
  const int start = first_x <= kSparseColumns ? 1 : -1;
  return kSparseColumns * (start - passed(kSparseColumns) - passed(width - kSparseColumns));
}

// In a mosaic, of period 2, the taps spread so that they all have the pixel's colour.
template <int kPeriod, typename T>
void FilterEdge(PlaneView<const T> image, PlaneView<T> work, FbRect area) {
  static constexpr auto kTaps = SparseTaps(kSparseRows * kPeriod, 2 * kPeriod, kPeriod);
  const Region region = Region::Of(area).Within(image.bounds());
  VX_LOGI("startx,strty %d %d %d %d", region.x0, region.x1, region.y0, region.y1);
  region.ForEach([&](int x, int y) {
    const int shift = TapShift(x, region.x0, image.width);
    TentSums sums(image.At(x, y), kTentHeight);
    for (const Offset tap : kTaps) {
      // The taps in the pixel's own row are spread by the period, so their shift grows with it.
      // Both shifts are even, which keeps a mosaic's colour.
      const int column = x + tap.x + shift * (tap.y == 0 ? kPeriod : 1);
      sums.Add(image.At(ClampInPhase(column, image.width, kPeriod),
                        ClampInPhase(y + tap.y, image.height, kPeriod)));
    }
    work.At(x, y) = SaturateCast<T>(float(sums.sum) / float(sums.weight));
  });
}

template <typename T>
void Blend(PlaneView<const T> image, PlaneView<T> work, ConstPlane mask, FbRect area,
           int strength) {
  const MaskStepQ8 mask_index(mask.width, image.width);
  strength = std::clamp(strength, 0, kFullStrength);
  Region::Of(area).Within(image.bounds()).ForEach([&](int x, int y) {
    const int level = MaskLevel(mask, mask_index(x), mask_index(y), 8);
    // Strength 3 and level 4 give 179 of 256.
    const int share = std::min(SaturateCast(25.6f * float(strength + level)), kOneQ8);
    // `work` is input as well as output: it must hold the filtered area, and a second call would
    // blend again. Source 100 and filtered 110 at share 179 give 106.
    work.At(x, y) = T((image.At(x, y) * (kOneQ8 - share) + work.At(x, y) * share) >> 8);
  });
}

}  // namespace

void vdBilFilterFastBayer(ConstRawPlane image, RawPlane work, ConstPlane mask, int strength) {
  // The corners of this rectangle are inclusive. The strength is clamped here because
  // FilterAndBlend limits the share only from above.
  vdBilFilterVertCPUBayer(image, work, {0, 0, image.width - 1, image.height - 1}, mask,
                          float(std::clamp(strength, 0, kFullStrength)));
  // The interior is blended already. A strip is filtered first, since the blend reads that result
  // from `work`.
  ForEachFrameStrip(image.bounds(), Inner(image.bounds()), [&](FbRect area) {
    vdBilFilterBordersCPUWithBoundarycheckBayer(image, work, area);
    vdBilateralFilterWeightingCPUBayer(image, work, mask, area, strength);
  });
}

void vdBilFilterVertCPU(ConstPlane image, Plane work, _VDRect rect, ConstPlane mask,
                        float strength) {
  FilterAndBlend(image, work, rect, mask, strength);
}
void vdBilFilterVertCPUBayer(ConstRawPlane image, RawPlane work, _VDRect rect, ConstPlane mask,
                             float strength) {
  FilterAndBlend(image, work, rect, mask, strength);
}

void vdBilFilterBordersCPUWithBoundarycheck(ConstPlane image, Plane work, FbRect area) {
  FilterEdge<1>(image, work, area);
}
void vdBilFilterBordersCPUWithBoundarycheckBayer(ConstRawPlane image, RawPlane work, FbRect area) {
  FilterEdge<2>(image, work, area);
}

void vdBilateralFilterWeightingCPU(ConstPlane image, Plane work, ConstPlane mask, FbRect area,
                                   int strength) {
  Blend(image, work, mask, area, strength);
}
void vdBilateralFilterWeightingCPUBayer(ConstRawPlane image, RawPlane work, ConstPlane mask,
                                        FbRect area, int strength) {
  Blend(image, work, mask, area, strength);
}

}  // namespace vxcam::superphoto
