/*
 * Copies the whole picture, then overwrites its interior with weighted means, so that the border
 * and the early return leave plain source pixels. Crew members take separate bands of rows and
 * share one weight table. They read the source and write elsewhere, so no band depends on
 * another's result.
 */
#include "engines/superphoto/denoise/cross_tap.h"

#include "engines/common/numeric.h"
#include "engines/superphoto/denoise/window_filters.h"
#include "engines/superphoto/runtime/crew.h"

namespace vxcam::superphoto {
namespace {

void FilterCrosses(ConstPlane source, Plane destination, Range rows, int radius,
                   const RangeWeights& weights) {
  // At radius 0 the four far taps fall on the centre and add to its weight.
  const Offset taps[] = {{0, -1}, {0, 1}, {0, -radius}, {0, radius},
                         {-1, 0}, {1, 0}, {-radius, 0}, {radius, 0}};
  Region{radius + 1, rows.first, source.width - radius - 1, rows.last + 1}.ForEach(
      [&](int x, int y) {
        const int centre = source.At(x, y);
        WeightedMean<int> mean;
        mean.Add(centre, kLevelWeightTop);
        for (const Offset tap : taps) {
          const int sample = source.ClampedRow(y + tap.y)[x + tap.x];
          mean.Add(sample, weights[sample - centre]);
        }
        destination.At(x, y) = SaturateCast<uint8_t>(mean.FloatQuotient());
      });
}

}  // namespace

void vdCrossTapRangeFilter(ConstPlane source, Plane destination, ConstPlane guide, int window,
                           int level, int threads) {
  CopyPlane(source, destination);
  // A window of 9 gives radius 4, and 7 gives 2. At height 20, radius 4 filters rows 5 to 14.
  const int radius = 2 * ((std::max(window, 1) - 1) / 4);
  // As many rows are only copied at the bottom as at the top, whatever the crew.
  const Range rows{radius + 1, source.height - radius - 2};
  if (level <= 1 || rows.empty()) return;

  const RangeWeights weights = LevelWeights(level);
  Crew crew(threads);
  crew.Run(crew.size(), [&](int member) {
    const Range share = EvenShare({member, crew.size()}, rows.size() - 1);
    const Range band{rows.first + share.first, rows.first + share.last};
    if (guide) {
      // Bands stay radius + 1 rows from the edges, so this range stays inside the picture.
      const Range read{band.first - radius - 1, band.last + radius};
      vdGuidedRangeFilter_impl(source, destination, guide, read, {radius, radius}, weights);
    } else {
      FilterCrosses(source, destination, band, radius, weights);
    }
  });
}

}  // namespace vxcam::superphoto
