/*
 * Counts levels on a regular grid of pixels, and finds the range that holds the bulk of them. The
 * counting functions differ in the channel and step they choose, and go through Count, which
 * splits a large grid by rows among bands. Each band fills a histogram of its own, so no counter
 * is shared while they run.
 */
#include "engines/hdr/histogram.h"

#include <algorithm>
#include <functional>
#include <numeric>

#include "engines/common/bands.h"
#include "engines/hdr/frame.h"
#include "engines/hdr/strips.h"

namespace vxcam::hdr {
namespace {

int GridStep(const FbImage& image) { return IsLarge(image.width, image.height) ? 8 : 4; }

// Below this many samples, counting in bands costs more than it saves.
constexpr int64_t kLeastBandedSamples = 1 << 16;

// Rows [first, end) of the grid.
template <typename Sample>
Histogram CountRows(int width, int first, int end, int step_x, int step_y, Sample sample) {
  Histogram histogram = {};
  for (int y = first * step_y; y < end * step_y; y += step_y) {
    for (int x = 0; x + step_x < width; x += step_x) ++histogram[sample(x, y)];
  }
  return histogram;
}

// The grid stops one step short of the right and bottom edges. A large one is counted in bands of
// its rows side by side, whose counts are then added.
template <typename Sample>
Histogram Count(int width, int height, int step_x, int step_y, Sample sample) {
  // Matches the loops in CountRows: a width of 1920 at step 4 gives 1919 / 4 = 479 columns, the
  // last at x = 1912. An empty side gives 0 and so an empty histogram.
  const int grid_rows = std::max(height - 1, 0) / step_y;
  const int grid_columns = std::max(width - 1, 0) / step_x;
  const int bands = int64_t{grid_rows} * grid_columns < kLeastBandedSamples ? 1 : kBands;
  Histogram counts[kBands] = {};
  RunBands(bands, [&](int band) {
    counts[band] = CountRows(width, grid_rows * band / bands, grid_rows * (band + 1) / bands,
                             step_x, step_y, sample);
  });
  for (int band = 1; band < bands; ++band)
    std::ranges::transform(counts[0], counts[band], counts[0].begin(), std::plus<>());
  return counts[0];
}

Histogram CountChannel(Channel channel, int step_x, int step_y) {
  return Count(channel.width, channel.height, step_x, step_y,
               [&](int x, int y) { return channel.At(x, y); });
}

Histogram CountLuma(const FbImage& image, int step) {
  const Components components(image);
  return Count(image.width, image.height, step, step,
               [&](int x, int y) { return components.LumaAt(x, y); });
}

}  // namespace

LumaHistogram HdrLumaHistogram(const FbImage& image) {
  const int step = GridStep(image);
  // 1920x1080 at step 4 gives 129600 here, against 479 * 269 = 128851 samples counted.
  return {CountLuma(image, step), uint32_t(image.width * image.height / (step * step))};
}

Histogram HdrCoarseLumaHistogram(const FbImage& image) {
  return CountLuma(image, 4 * GridStep(image));
}

Histogram FullLumaHistogram(const FbImage& image) {
  const Channel luma = Components(image)[0];
  // The extra one each way makes up for the step that Count leaves out at the edges, so the last
  // row and column are counted.
  return Count(luma.width + 1, luma.height + 1, 1, 1, [&](int x, int y) { return luma.At(x, y); });
}

std::array<Histogram, 2> HdrChromaHistograms(const FbImage& image) {
  const Components components(image);
  // The step shrinks with the chroma's resolution: at a grid step of 4, 4:2:0 chroma is read at
  // every second sample each way, as densely over the picture as luma.
  const int step_x =
      GridStep(image) >> (IsInterleaved422(image.format) ? 2 : ChromaShiftX(image.format));
  const int step_y = GridStep(image) >> ChromaShiftY(image.format);
  return {CountChannel(components[1], step_x, step_y), CountChannel(components[2], step_x, step_y)};
}

std::array<Histogram, 3> HdrRgbHistograms(const FbImage& image) {
  const auto count = [&](int i) {
    return CountChannel(Components(image)[i], GridStep(image), GridStep(image));
  };
  return {count(0), count(1), count(2)};
}

std::optional<LevelRange> MainLevels(const Histogram& histogram) {
  Histogram below;
  std::partial_sum(histogram.begin(), histogram.end(), below.begin());
  const uint64_t total = below.back();
  if (total == 0) return std::nullopt;
  // Of 1000 samples, low is the first level whose running count exceeds 19 and high the first to
  // reach 969. Both exist, because the last running count is the total. When all samples share one
  // level, low equals high.
  const auto low = std::upper_bound(below.begin(), below.end(), total * 20 >> 10);
  const auto high = std::lower_bound(low, below.end(), total * 993 >> 10);
  return LevelRange{int(low - below.begin()), int(high - below.begin())};
}

}  // namespace vxcam::hdr
