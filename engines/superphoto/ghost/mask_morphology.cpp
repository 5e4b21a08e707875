#include "engines/superphoto/ghost/mask_morphology.h"

#include "engines/superphoto/ghost/runs.h"
#include "engines/superphoto/runtime/parallel.h"

namespace vxcam::superphoto {
namespace {

// The column pass walks down the rows of strips this wide: a few cache lines for each task.
constexpr int kStripWidth = 256;

// Dilation and erosion are one operation: paint spreads from seed pixels along a line.
struct Spread {
  int radius() const { return (span - 1) / 2; }

  PixelKind seeds;
  uint8_t paint;
  int span;  // seeds at most this far apart are joined
};

// Paints a chain of joined seeds once the next one is known, so it never reads its own paint.
void SpreadAlongRow(Spread spread, uint8_t* row, int width) {
  const int radius = spread.radius();
  Range chain{0, -1};
  const auto paint_chain = [&] {
    if (chain.empty()) return;
    std::fill(row + std::max(chain.first - radius, 0),
              row + std::min(chain.last + radius + 1, width), spread.paint);
  };
  ForEachRun(row, width, spread.seeds, [&](int first, int last) {
    if (chain.empty() || first - chain.last > spread.span) {
      paint_chain();
      chain.first = first;
    }
    chain.last = last;
  });
  paint_chain();
}

// Each column counts down from its latest seed, which is looked for `radius` rows ahead of the
// row being painted. The count is 1 on the first row that the seed no longer reaches.
template <typename Counter>
void CountDown(PixelKind seeds, Counter start, const uint8_t* row, Counter* __restrict counts,
               int width) {
  const uint8_t seed_if = seeds.equal ? 0xff : 0;
  for (int x = 0; x < width; ++x) {
    const uint8_t equal = row[x] == seeds.value ? 0xff : 0;
    const Counter next = std::max<Counter>(counts[x], 1) - 1;
    counts[x] = equal == seed_if ? start : next;
  }
}

template <typename Counter>
void PaintReached(uint8_t paint, const Counter* counts, uint8_t* __restrict row, int width) {
  for (int x = 0; x < width; ++x) row[x] = counts[x] > 1 ? paint : row[x];
}

// An even span joins two seeds that both just miss the pixel between them.
template <typename Counter>
void PaintJoined(Spread spread, const Counter* counts, const uint8_t* ahead,
                 uint8_t* __restrict row, int width) {
  const uint8_t seed_if = spread.seeds.equal ? 0xff : 0;
  for (int x = 0; x < width; ++x) {
    const uint8_t equal = ahead[x] == spread.seeds.value ? 0xff : 0;
    row[x] = ((counts[x] == 1) & (equal == seed_if)) ? spread.paint : row[x];
  }
}

template <typename Counter>
void SpreadDownStrip(Spread spread, Plane strip) {
  const int radius = spread.radius();
  const Counter start = Counter(2 * radius + 2);
  Counter counts[kStripWidth] = {};
  for (int y = -radius; y < strip.height; ++y) {
    const int ahead = y + radius;
    if (ahead < strip.height) {
      CountDown(spread.seeds, start, strip.Row(ahead), counts, strip.width);
    } else {
      for (Counter& count : counts) count = std::max<Counter>(count, 1) - 1;
    }
    if (y < 0) continue;
    PaintReached(spread.paint, counts, strip.Row(y), strip.width);
    if (spread.span % 2 == 0 && ahead + 1 < strip.height)
      PaintJoined(spread, counts, strip.Row(ahead + 1), strip.Row(y), strip.width);
  }
}

void SpreadOverSquare(Spread spread, Plane mask, int threads) {
  spread.span = std::clamp(spread.span, 1, 2 * std::max(mask.width, mask.height) + 1);
  ForEachRange(mask.height, threads, [&](Range rows) {
    for (int y = rows.first; y <= rows.last; ++y) SpreadAlongRow(spread, mask.Row(y), mask.width);
  });

  const auto spread_down = spread.span < 255 ? SpreadDownStrip<uint8_t> : SpreadDownStrip<uint32_t>;
  vdRunParallel(std::max(threads, 1), [&](Part part) {
    for (int x = part.index * kStripWidth; x < mask.width; x += part.count * kStripWidth)
      spread_down(spread, mask.Crop({x, 0, std::min(kStripWidth, mask.width - x), mask.height}));
  });
}

}  // namespace

void vdMaskGrow(Plane mask, int size, uint8_t value, int threads) {
  if (size < 3) return;
  SpreadOverSquare({PixelKind::Equal(value), value, (size - 1) | 1}, mask, threads);
}

void vdMaskShrink(Plane mask, int size, uint8_t value, int threads) {
  SpreadOverSquare({PixelKind::Unequal(value), uint8_t(value == 0), size}, mask, threads);
}

void vdMaskOpen(Plane mask, int size, uint8_t value, int threads) {
  vdMaskShrink(mask, size, value, threads);
  vdMaskGrow(mask, size, value, threads);
}

void vdMaskClose(Plane mask, int size, uint8_t value, int threads) {
  vdMaskGrow(mask, size, value, threads);
  vdMaskShrink(mask, size, value, threads);
}

}  // namespace vxcam::superphoto
