/*
 * Replaces pixels by a weighted mean of the window around them, where the weight comes from a
 * difference in brightness looked up in a table. SumWindow gathers the samples for all the
 * filters, which differ in where the difference is taken and in what becomes of the mean. The
 * mapped pair shares FilterMapped and splits a region into an inner part and edge strips, while
 * the other filters take a range of rows and share Interior. Where the weights add up to 0, the
 * source pixel stands in for the mean. Source and destination must be separate, as neighbours are
 * read after earlier pixels were written.
 */
#include "engines/superphoto/denoise/window_filters.h"

#include "engines/common/numeric.h"

namespace vxcam::superphoto {
namespace {

// Extra weight for the pixel itself in the edge strips, where the window is cut and holds fewer
// samples. The inner part uses 0.
constexpr int kBorderOwnWeight = 128;

// Adds the samples of a window to `mean`, each with the weight weight_at(x, y).
template <typename Sum, typename T, typename WeightAt>
WeightedMean<Sum> SumWindow(PlaneView<const T> source, Region taps, int step,
                            const WeightAt& weight_at, WeightedMean<Sum> mean = {}) {
  // The sample is converted to Sum before it is weighed, so Sum sets the range and precision of
  // the total.
  taps.ForEach([&](int x, int y) { mean.Add(Sum(source.At(x, y)), weight_at(x, y)); }, step);
  return mean;
}

void FilterMapped(ConstPlane source, Plane destination, Region region,
                  const MappedWindowFilter& filter, int own_weight) {
  region.Within(source.bounds()).ForEach([&](int x, int y) {
    const int centre = source.At(x, y);
    // The difference runs from -255 to 255, so the table is indexed with negative numbers too.
    const auto mean = SumWindow<int64_t>(
        source, filter.window.Around(x, y).Within(source.bounds()), filter.window.step,
        [&](int u, int v) { return filter.weights[source.At(u, v) - centre]; },
        {own_weight * centre, own_weight});
    // The mean is rounded down and then serves as an index into the map, so it has to stay within
    // a byte. It does so while no weight is negative.
    const int filtered = mean.weight > 0 ? int(mean.sum / mean.weight) : centre;
    // Only the filtered value goes through the map. With centre 100, a mapped value of 120 and
    // amount 0.25 the result is 105; amount 0 leaves the source.
    destination.At(x, y) = SaturateCast<uint8_t>(float(centre) * (1 - filter.amount) +
                                                 float(filter.map[filtered]) * filter.amount);
  });
}

// The end column and row are exclusive. With radius 2 and rows 0 to 99 of a picture 100 high, rows
// 3 to 97 are filtered. Ranges that are filtered apart must therefore share 2 * radius_y + 1 rows,
// or rows at their seam stay unwritten.
Region Interior(FbRect picture, Range rows, TapWindow window) {
  return {window.radius_x + 1, std::max(rows.first, 0) + window.radius_y + 1,
          picture.width - window.radius_x,
          std::min(rows.last + 1, picture.height) - window.radius_y};
}

}  // namespace

void vdWindowRangeFilterLut(ConstPlane source, Plane destination, Region region,
                            const MappedWindowFilter& filter) {
  const int rx = filter.window.radius_x, ry = filter.window.radius_y;
  const Region inside = region.Within(source.bounds());
  // The bottom moves down by the radius just as the top does, so stacked regions join. With radius
  // 2 in a picture of 100 rows, region rows 0 to 49 write 2 to 51, and a region from row 50 goes
  // on at 52.
  FilterMapped(source, destination,
               {inside.x0 + rx, inside.y0 + ry, inside.x1 - rx,
                std::min(inside.y1 + ry, source.height - ry)},
               filter, 0);
}

void vdWindowRangeFilterLutBorders(ConstPlane source, Plane destination, Region region,
                                   const MappedWindowFilter& filter) {
  for (const Region strip :
       EdgeStrips(region.Within(source.bounds()), source.bounds(), filter.window)) {
    FilterMapped(source, destination, strip, filter, kBorderOwnWeight);
  }
}

void vdWindowRangeFilter32_impl(PlaneView<const int32_t> source, PlaneView<int32_t> destination,
                                Range rows, TapWindow window, const RangeWeights& weights) {
  Interior(source.bounds(), rows, window).ForEach([&](int x, int y) {
    const auto mean = SumWindow<float>(source, window.Around(x, y), window.step, [&](int u, int v) {
      // Two 32 bit samples can differ by more than 32 bits hold, so the difference is taken in 64
      // bits and clamped before it becomes an index.
      const int64_t difference = int64_t{source.At(u, v)} - source.At(x, y);
      return float(weights[int(std::clamp<int64_t>(difference, -kNoDifference, kNoDifference))]);
    });
    destination.At(x, y) = mean.weight > 0 ? SaturateCast(mean.FloatQuotient()) : source.At(x, y);
  });
}

void vdGuidedRangeFilter_impl(ConstPlane source, Plane destination, ConstPlane guide, Range rows,
                              TapWindow window, const RangeWeights& weights) {
  Interior(source.bounds(), rows, window).ForEach([&](int x, int y) {
    // The table is shifted to the guide's centre value, so a neighbour's guide value is the index
    // itself. Doubled positions may pass the edge of a guide of odd size, hence the clamping.
    const int32_t* const weight_of = weights.Around(guide.ClampedAt(2 * x, 2 * y));
    const auto mean =
        SumWindow<int64_t>(source, window.Around(x, y), window.step,
                           [&](int u, int v) { return weight_of[guide.ClampedAt(2 * u, 2 * v)]; });
    destination.At(x, y) =
        mean.weight > 0 ? SaturateCast<uint8_t>(mean.FloatQuotient()) : source.At(x, y);
  });
}

void vdBuildBrightnessTentTable(BrightnessTents& tents) {
  for (int brightness = 0; brightness < 256; ++brightness) {
    // Brightness 127 gives slope 0.04, so a difference of 10 weighs 0.6 and one of 25 nothing. At
    // brightness 0 the slope is 5.12 and only equal samples count.
    const float slope = 1.0f / float(brightness + 1) * 5.12f;
    tents[brightness] = DifferenceTable<float>::Of([slope](int difference) {
      return std::max(1 - slope * float(std::abs(difference)), 0.0f);
    });
  }
}

HeapPtr<BrightnessTents> vdBuildBrightnessTentTableLocal() {
  HeapPtr<BrightnessTents> tents = HeapNew<BrightnessTents>(SystemHeap());
  if (tents) vdBuildBrightnessTentTable(*tents);
  return tents;
}

void vdBrightnessRangeFilter_impl(ConstPlane source, Plane destination, ConstPlane guide,
                                  Range rows, TapWindow window, const BrightnessTents& tents) {
  Interior(source.bounds(), rows, window).ForEach([&](int x, int y) {
    // The guide chooses how wide the tent is, but the tent is centred on the source's value and
    // weighs source samples.
    const float* const weight_of = tents[guide.At(x, y)].Around(source.At(x, y));
    const auto mean = SumWindow<float>(source, window.Around(x, y), window.step,
                                       [&](int u, int v) { return weight_of[source.At(u, v)]; });
    destination.At(x, y) =
        mean.weight > 0 ? SaturateCast<uint8_t>(mean.FloatQuotient()) : source.At(x, y);
  });
}

}  // namespace vxcam::superphoto
