/*
 * Reduces luma and chroma planes, or the quotients of summed planes, to a few levels: means,
 * bounds and offsets. The public functions fill a histogram from a sparse set of samples, then
 * read a mean or a bin off it. The histograms are local, so calls share no state. Where two chroma
 * planes give one radius, both are counted into the same histogram before it is read.
 */
#include "engines/superphoto/tone/statistics.h"

#include <cstdlib>
#include <functional>

#include "engines/common/numeric.h"
#include "engines/superphoto/tone/histogram.h"

namespace vxcam::superphoto {
namespace {

constexpr int kNeutral = 128;
constexpr double kNearlyAll = 0.9999;

// Adds bin_at(x, y) for samples first, first + step, ... of an area read as one long row.
template <typename BinAt>
void CountEvery(FbRect area, int first, int step, Histogram& histogram, BinAt bin_at) {
  // What a row overshoots carries into the next, so the sampled columns shift: with width 100 and
  // step 32, row 0 gives 0, 32, 64 and 96, and row 1 starts at 128 - 100 = 28.
  for (int y = 0, x = first; y < area.height; ++y, x -= area.width) {
    for (; x < area.width; x += step) ++histogram[bin_at(x, y)];
  }
}

// The first two of every 32 samples.
template <typename BinOf>
Histogram PairHistogram(ConstPlane plane, BinOf bin_of) {
  Histogram histogram{};
  for (const int first : {0, 1})
    CountEvery(plane.bounds(), first, 32, histogram,
               [&](int x, int y) { return bin_of(plane.At(x, y)); });
  return histogram;
}

template <typename BinOf>
void CountQuotients(Quotients planes, Histogram& histogram, BinOf bin_of) {
  CountEvery(planes.sums.bounds(), 0, 16, histogram, [&](int x, int y) {
    return SaturateCast<uint8_t>(bin_of(double(planes.sums.At(x, y)) / planes.weights.At(x, y)));
  });
}

int Saturation(int chroma) { return std::abs(chroma - kNeutral); }

int MeanLevel(const Histogram& histogram) {
  return int(LevelSum(histogram) / std::max(SampleCount(histogram), 1));
}

// The product is taken in the fraction's own type, so changing float to double can move the
// threshold and with it the bin.
template <typename Float>
int BinHolding(const Histogram& histogram, Float fraction) {
  return FirstBinReaching(histogram, Float(SampleCount(histogram)) * fraction);
}

// A bound of 0 says nothing about the range, so it gives way to the widest.
int UpperBound(const Histogram& histogram, float fraction) {
  const int bin = BinHolding(histogram, fraction);
  return bin > 0 ? bin : 255;
}

}  // namespace

LumaStatistics vdGetLumaStatistics(ConstPlane luma, float fraction) {
  const Histogram histogram = PairHistogram(luma, std::identity());
  const int low = FirstBinPassing(histogram, (1.0 - fraction) * SampleCount(histogram));
  return {MeanLevel(histogram), UpperBound(histogram, fraction), std::min(low, 255)};
}

ChromaStatistics vdGetChromaStatistics(ConstPlane u, ConstPlane v, float fraction) {
  constexpr int kMargin = 60;
  Histogram saturations{};
  const auto offset_of = [&](ConstPlane plane) {
    const Histogram levels =
        GridHistogram(plane.Crop({0, 0, plane.width - kMargin, plane.height - kMargin}), 4, 4);
    // Both planes add to the same saturations, so offset_of must have run for u and for v before
    // the radius is read.
    for (int level = 0; level < 256; ++level) saturations[Saturation(level)] += levels[level];
    return kNeutral - MeanLevel(levels);
  };
  const int offset_u = offset_of(u), offset_v = offset_of(v);
  return {UpperBound(saturations, fraction), offset_u, offset_v};
}

int vdGetInterleavedChromaRange(ConstPlane chroma, float fraction) {
  // With an even width, a step of 32 from a single byte would meet one channel only; the pairs
  // take in both.
  return std::max(BinHolding(PairHistogram(chroma, Saturation), fraction), 1);
}

RatioStatistics vdGetRatioStatistics(Quotients luma) {
  Histogram histogram{};
  // Subtracting 3.5 and truncating equals rounding and taking off 4: 10.6 gives 7.1, hence bin 7.
  // Quotients below 4.5 share bin 0.
  CountQuotients(luma, histogram, [](double quotient) { return quotient - 3.5; });
  return {MeanLevel(histogram), BinHolding(histogram, kNearlyAll)};
}

int vdGetChromaRatioRange(Quotients u, Quotients v) {
  Histogram histogram{};
  for (const Quotients& planes : {u, v})
    CountQuotients(planes, histogram, [](double quotient) { return std::abs(quotient - 127.5); });
  return BinHolding(histogram, kNearlyAll);
}

}  // namespace vxcam::superphoto
