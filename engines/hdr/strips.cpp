/*
 * Splits a frame's rows into bands that run side by side, and enlarges a small weight map just
 * ahead of its use. HdrRunBands allocates one scratch plane before the bands start and gives each
 * band its own kStripRows rows of it. A band refills those rows for each strip and passes them to
 * the body, so weights are valid only during that call.
 */
#include "engines/hdr/strips.h"

#include "engines/common/bands.h"
#include "engines/common/numeric.h"

namespace vxcam::hdr {
namespace {

constexpr int kStripRows = 4;

// Row y of the map's bilinear enlargement. Beyond its last sample the map stays level.
template <int kShift>
void EnlargeRow(ConstPlane map, int y, uint8_t* __restrict out, int width) {
  constexpr int kFactor = 1 << kShift;
  const uint8_t* above = map.ClampedRow(y >> kShift);
  const uint8_t* below = map.ClampedRow((y >> kShift) + 1);
  const uint16_t fraction = y % kFactor;
  const auto column = [&](int x) -> uint16_t {  // in 1 / kFactor levels
    return above[x] * (kFactor - fraction) + below[x] * fraction;
  };
  const int last = map.width - 1;
  const auto fill_cells = [&](auto column_at) {
    for (int x = 0; x < last; ++x) {
      // The added half makes the shift below round. With a kShift of 4 the largest start is 255 *
      // 256 + 128 = 65408, which still fits 16 bits; a falling step wraps around, and the cast of
      // the sum wraps it back. With a kShift of 2, level columns of 10 and 20 give a start of 168
      // and a step of 40, hence 10, 13, 15 and 18.
      const uint16_t start = column_at(x) * kFactor + kFactor * kFactor / 2;
      const uint16_t step = column_at(x + 1) - column_at(x);
      const auto put = [&](uint16_t i) {
        out[x * kFactor + i] = uint16_t(start + i * step) >> 2 * kShift;
      };
      // A cell of 16 fills a vector; narrower ones unroll, so that a vector spans several cells.
      if constexpr (kFactor < 16) {
        for (uint16_t i = 0; i < kFactor; ++i) put(i);
      } else {
#pragma GCC unroll 1
        for (uint16_t i = 0; i < kFactor; ++i) put(i);
      }
    }
  };
  // A map's row is short, and most are mixed first, in vectors of their own.
  constexpr int kMostMixed = 1024;
  if (map.width <= kMostMixed) {
    uint16_t columns[kMostMixed];
    for (int x = 0; x < map.width; ++x) columns[x] = column(x);
    fill_cells([&](int x) { return columns[x]; });
  } else {
    fill_cells(column);
  }
  // The cells above are written whole, without regard to width, so out must hold at least last *
  // kFactor samples.
  std::fill(out + last * kFactor, out + width, RoundShift<int>(column(last), kShift));
}

}  // namespace

void ForEachBand(FbRect area, FunctionRef<void(FbRect rows, int band)> body, int bands) {
  // Rounded down to even, with the rest left to the last band: 30 rows in 4 bands give 6, 6, 6 and
  // 12, while 6 rows all go to the last one.
  const int rows = area.height / bands & ~1;
  RunBands(bands, [&](int band) {
    const int height = band == bands - 1 ? area.height - band * rows : rows;
    if (height > 0) body({area.x, area.y + band * rows, area.width, height}, band);
  });
}

void HdrEnlargeMapRow(SmallMap map, int y, uint8_t* out, int width) {
  (map.shift == 2 ? EnlargeRow<2> : EnlargeRow<4>)(map.samples, y, out, width);
}

FbStatus HdrRunBands(FbHeap* heap, FbRect area, SmallMap map,
                     FunctionRef<void(FbRect strip, ConstPlane weights)> body, int bands) {
  const OwnedPlane scratch = OwnedPlane::Allocate(heap, area.width, bands * kStripRows);
  if (!scratch) return kFbNoMemory;
  // A shift other than 2 is taken as 4.
  const auto enlarge_row = map.shift == 2 ? EnlargeRow<2> : EnlargeRow<4>;
  const auto walk_band = [&](FbRect rows, int band) {
    for (int top = rows.y; top < Bottom(rows); top += kStripRows) {
      const int height = std::min(kStripRows, Bottom(rows) - top);
      const Plane weights = scratch.view().Crop({0, band * kStripRows, area.width, height});
      for (int y = 0; y < height; ++y)
        enlarge_row(map.samples, top + y, weights.Row(y), area.width);
      body({0, top, area.width, height}, weights);
    }
  };
  ForEachBand(area, walk_band, bands);
  return kFbOk;
}

}  // namespace vxcam::hdr
