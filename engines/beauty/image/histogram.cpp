/*
 * Counts 8-bit samples into a cumulative table and reads levels off it by their share of the
 * total. The functions that return a status check their arguments first, because the Histogram
 * constructors read memory unchecked. Shares are compared by multiplying both sides in 64 bits, so
 * no division rounds them. The gray stretch needs only the two extremes and builds no histogram.
 */
#include "engines/beauty/image/histogram.h"

#include <numeric>

#include "engines/beauty/image/byte_table.h"
#include "engines/beauty/image/formats.h"

namespace vxcam::beauty {
namespace {

constexpr int kTopPercent = 4;

template <typename Measure>
FbStatus MeasureLuma(const FbImage& image, FbRect rect, int* level, Measure measure) {
  if (!FbImageIsValid(&image) || !FbRectInside(rect, image.width, image.height)) {
    return kFbBadArgument;
  }
  if (!IsSampledFormat(image.format)) return kFbUnsupported;
  *level = measure(Histogram(ComponentOf(image, Component::kY), rect));
  return kFbOk;
}

// The test is strict: when all samples are 50, Below(50) is 0 and Below(51) is the total, so the
// median is 51. A share of 100 % is never exceeded and gives 0.
uint8_t LevelAboveShare(const Histogram& histogram, int percent_q10) {
  for (int level = 1; level < 256; ++level) {
    if (kHundredPercentQ10 * histogram.Below(level) > percent_q10 * histogram.total()) {
      return uint8_t(level);
    }
  }
  return 0;
}

// Below(level + 1) counts the samples at or below `level`. With all samples 50 and a share of 100
// %, the search passes 50 and stops at 49.
uint8_t LevelWithinShare(const Histogram& histogram, int percent_q10) {
  int level = 255;
  while (level > 0 &&
         kHundredPercentQ10 * histogram.Below(level + 1) >= percent_q10 * histogram.total()) {
    --level;
  }
  return uint8_t(level);
}

}  // namespace

Histogram::Histogram(ConstPlane plane) : Histogram(plane, 1) {}

Histogram::Histogram(Channel channel, FbRect samples)
    : Histogram({&channel.At(samples.x, samples.y), samples.width, samples.height, channel.stride},
                channel.step) {}

Histogram::Histogram(ConstPlane bytes, int step) {
  for (int y = 0; y < bytes.height; ++y) {
    const uint8_t* row = bytes.Row(y);
    // A sample of value v counts at v + 1, so that entry 0 stays 0 and 255 lands in the last of
    // the 257 entries.
    for (int x = 0; x < bytes.width; ++x) ++below_[row[x * step] + 1];
  }
  std::partial_sum(below_.begin(), below_.end(), below_.begin());
}

int Histogram::Percentile(int percent) const {
  int level = 0;
  while (level < 255 && 100 * Below(level) < percent * total()) ++level;
  return level;
}

FbStatus FbHistogramTopLevel(const FbImage& image, FbRect rect, int* level) {
  return MeasureLuma(image, rect, level, [](const Histogram& histogram) {
    const int64_t total = histogram.total();
    int top = 255;
    while (top > 0 && 100 * (total - histogram.Below(top + 1)) < kTopPercent * total) --top;
    return top;
  });
}

FbStatus FbLumaPercentile(const FbImage& image, FbRect rect, int percent, int* level) {
  return MeasureLuma(image, rect, level,
                     [&](const Histogram& histogram) { return histogram.Percentile(percent); });
}

FbStatus FbHistogramLevels(ConstPlane bytes, int low_percent_q10, int high_percent_q10,
                           HistogramLevels* levels) {
  const auto is_share = [](int share) { return share >= 0 && share <= kHundredPercentQ10; };
  if (!bytes || IsEmpty(bytes.bounds()) || !is_share(low_percent_q10) ||
      !is_share(high_percent_q10)) {
    return kFbBadArgument;
  }
  const Histogram histogram(bytes);
  *levels = {LevelAboveShare(histogram, low_percent_q10),
             LevelWithinShare(histogram, high_percent_q10),
             LevelAboveShare(histogram, kHundredPercentQ10 / 2)};
  return kFbOk;
}

void FbStretchGray(Plane plane, int top) {
  uint8_t low = 255;
  uint8_t high = 0;
  for (int y = 0; y < plane.height; ++y) {
    for (const uint8_t level : std::span(plane.Row(y), plane.width)) {
      low = std::min(low, level);
      high = std::max(high, level);
    }
  }
  ByteTable table = {};
  // `low` keeps the table's 0, so a flat plane skips the loop and its division by zero. For levels
  // 50 ... 150 and a top of 255, level 100 becomes 255 * 50 / 100 = 127.
  for (int level = low + 1; level <= high; ++level) {
    table[level] = uint8_t(int64_t{top} * (level - low) / (high - low));
  }
  ApplyTable(table, plane);
}

}  // namespace vxcam::beauty
