/*
 * Measures how the Y, Cb and Cr values of a rectangle spread, walking the pixels twice per call
 * and keeping only running sums or a histogram. The statistics routine needs the mean from its
 * first walk before the second can sum products of offsets from it. The percentile routine takes
 * axis and mean from its caller, finds the nearest and farthest projected distance, then bins the
 * distances between them. Both check their input first, so the later divisions by the pixel count
 * never meet zero.
 */
#include "engines/beauty/image/color_stats.h"

#include "engines/beauty/image/formats.h"
#include "engines/common/numeric.h"

namespace vxcam::beauty {
namespace {

constexpr int kOneQ7 = 128;
constexpr int kLastBin = 100;

FbStatus Check(const FbImage& image, FbRect rect) {
  if (!IsMeasuredFormat(image.format)) return kFbUnsupported;
  // An image without a chroma sample is refused here, because NearestSample would clamp its column
  // or row to -1.
  const bool usable = FbImageIsValid(&image) && FbRectInside(rect, image.width, image.height) &&
                      ComponentOf(image, Component::kCb);
  return usable ? kFbOk : kFbBadArgument;
}

// Visits each pixel's Q7 colour less `origin`.
template <typename Visit>
void ForEachOffset(const FbImage& image, FbRect rect, Vector3 origin, Visit visit) {
  const YccView view = YccView::Of(image);
  for (int y = rect.y; y < Bottom(rect); ++y) {
    // Pairs are counted from rect.x, so an odd rect.x makes a pair straddle two chroma samples in
    // subsampled formats.
    for (int pair = rect.x; pair < Right(rect); pair += 2) {
      const int cb = NearestSample(view.cb, pair, y) * kOneQ7 - origin[1];
      const int cr = NearestSample(view.cr, pair, y) * kOneQ7 - origin[2];
      for (int x = pair; x < std::min(pair + 2, Right(rect)); ++x) {
        visit(Vector3{view.y.At(x, y) * kOneQ7 - origin[0], cb, cr});
      }
    }
  }
}

int ShareQ10(int percentile_mode) {
  return percentile_mode == 0 ? 998 : percentile_mode == 2 ? 922 : 947;
}

}  // namespace

FbStatus FbRegionColorStats(const FbImage& image, FbRect rect, FbColorStats* stats) {
  if (FbStatus status = Check(image, rect)) return status;
  const int64_t count = int64_t{rect.width} * rect.height;

  int64_t sums[3] = {};
  ForEachOffset(image, rect, {}, [&](Vector3 colour) {
    for (int i = 0; i < 3; ++i) sums[i] += colour[i];
  });
  for (int i = 0; i < 3; ++i) stats->mean[i] = int32_t(sums[i] / count);

  int64_t products[3][3] = {};
  ForEachOffset(image, rect, stats->mean, [&](Vector3 offset) {
    for (int i = 0; i < 3; ++i) {
      // Q7 times Q7 is Q14, hence the shift. The largest product, 32640 squared, still fits 32
      // bits.
      for (int j = i; j < 3; ++j) products[i][j] += (offset[i] * offset[j]) >> 7;
    }
  });
  for (int i = 0; i < 3; ++i) {
    for (int j = i; j < 3; ++j) {
      stats->cov[3 * i + j] = stats->cov[3 * j + i] = int32_t(products[i][j] / count);
    }
  }
  return kFbOk;
}

FbStatus FbColorAxisPercentile(const FbImage& image, FbRect rect, Vector3 axis, Vector3 mean,
                               int percentile_mode, int* level) {
  if (FbStatus status = Check(image, rect)) return status;
  // Within these bounds, which true axes and means keep, nothing below leaves 32 bits.
  for (int32_t& weight : axis) weight = std::clamp(weight, -2 * kOneQ7, 2 * kOneQ7);
  for (int32_t& component : mean) component = std::clamp(component, 0, 255 * kOneQ7);
  const auto for_each_distance = [&](auto visit) {
    ForEachOffset(image, rect, mean, [&](Vector3 offset) {
      int projection = 0;
      for (int i = 0; i < 3; ++i) projection += (axis[i] * offset[i]) >> 7;
      // Dropping the sign folds both sides of the mean together.
      visit(uint32_t(std::abs(projection)));
    });
  };

  uint32_t nearest = UINT32_MAX;
  uint32_t farthest = 0;
  for_each_distance([&](uint32_t distance) {
    nearest = std::min(nearest, distance);
    farthest = std::max(farthest, distance);
  });
  const uint32_t range = farthest - nearest;
  *level = 0;
  if (range == 0) return kFbOk;

  int bins[kLastBin + 1] = {};
  for_each_distance([&](uint32_t distance) {
    // With nearest 100 and farthest 300, distance 250 gives 150 * 12800 / 200 = 9600, which is bin
    // 75. The product can pass 2^31, so it has to stay unsigned.
    ++bins[RoundShift((distance - nearest) * (kLastBin * kOneQ7) / range, 7)];
  });
  int64_t wanted = (int64_t{rect.width} * rect.height * ShareQ10(percentile_mode)) >> 10;
  // Stops at the bin where the running count reaches `wanted`; the level is taken one bin lower.
  int bin = 0;
  while ((wanted -= bins[bin]) > 0) ++bin;
  *level = int(nearest + std::max(bin - 1, 0) * range / kLastBin);
  return kFbOk;
}

}  // namespace vxcam::beauty
