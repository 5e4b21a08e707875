// The luma denoiser's last pass, from the grid back to every pixel, and its two twins.
#include "engines/common/numeric.h"
#include "engines/superphoto/denoise/cross_runs.h"
#include "engines/superphoto/denoise/luma_detail.h"
#include "engines/superphoto/denoise/luma_passes.h"

namespace vxcam::superphoto {
namespace {

// What the unfiltered pixel adds, for each mask byte.
using OwnTallies = std::array<LumaTally, 256>;

// `divisor_of` sets how fast the unfiltered pixel loses weight as the mask brightens. Without a
// mask, all 256 entries hold the plain weight.
template <typename DivisorOf>
OwnTallies OwnTalliesByMask(int own_weight, ConstPlane mask, const DivisorOf& divisor_of) {
  OwnTallies tallies;
  for (int byte = 0; byte < 256; ++byte) {
    // The added 1 keeps a filtered pixel's weight above zero. With a divisor of byte + 2, a weight
    // of 150 becomes 300 / 2 + 1 = 151 at byte 0 and 300 / 100 + 1 = 4 at byte 98.
    const int masked = SaturateCast(float(2 * own_weight) / float(divisor_of(byte)) + 1);
    tallies[byte] = {0, HasSamples(mask) ? masked : own_weight};
  }
  return tallies;
}

struct Pixel {
  int x;
  int y;
  int value;
  int mask_byte;
};

// A run of cells and all that the row kernel reads, behind one pointer.
struct Cells {
  CrossRuns crosses;
  Run mask;
  uint8_t pixels[2][2 * kRunLength];
  OwnTallies own;
  LumaWeights weights;
};

// The four pixels of a cell share its samples and mask byte, but each looks up weights by its own
// differences. `value` holds the guide's pixel until the result replaces it.
template <typename Finish>
[[gnu::noinline]] void FilterRun(Cells& cells, int row, Strip run, const Finish& finish) {
  for (int i = 0; i < run.width; ++i) {
    Cross samples;
    for (int k = 0; k < kCrossPoints; ++k) samples[k] = cells.crosses[k][i];
    const int mask_byte = cells.mask[i];
    const LumaTally own = cells.own[mask_byte];
    for (int corner = 0; corner < 4; ++corner) {
      const int dx = corner % 2, dy = corner / 2;
      uint8_t& value = cells.pixels[dy][2 * i + dx];
      value = finish(Pixel{2 * (run.x + i) + dx, 2 * row + dy, value, mask_byte},
                     cells.weights.Tally(value, own, samples));
    }
  }
}

// Stores finish(pixel, tally) for every pixel. The missing half of a cell is computed and dropped.
template <typename Finish>
void FilterCells(const LumaFinalPass& pass, Range rows, ConstPlane mask, const OwnTallies& own,
                 CrossShape shape, const Finish& finish) {
  // The members not named here start at zero, so the missing half of a cell holds valid bytes to
  // compute with.
  Cells cells{.own = own, .weights = pass.weights};
  ForEachRun(rows, pass.guide.width, mask, [&](int row, Strip run, const uint8_t* mask_bytes) {
    // In pixels, cut at the picture's edge: a run of 4 cells from 0 in a picture 7 wide covers 7
    // columns, not 8.
    const FbRect area{2 * run.x, 2 * row, std::min(2 * run.width, pass.guide.width - 2 * run.x),
                      std::min(2, pass.guide.height - 2 * row)};
    const Plane pixels(cells.pixels[0], area.width, area.height, sizeof cells.pixels[0]);
    GatherCrosses(pass.source, shape, row, run, cells.crosses);
    std::copy_n(mask_bytes, run.width, cells.mask);
    // Working on a copy of the guide's pixels is what lets the destination be the guide.
    CopyPlane(pass.guide.Crop(area), pixels);
    FilterRun(cells, row, run, finish);
    CopyPlane(pixels, pass.destination.Crop(area));
  });
}

// Rows 2 ... 3 of a picture 7 high start at pixel row 4 and cover 3 rows, not 4.
FbRect PixelsOf(Range rows, ConstPlane picture) {
  return {0, 2 * rows.first, picture.width,
          std::min(2 * rows.size(), picture.height - 2 * rows.first)};
}

void StoreMeans(const LumaFinalPass& pass, Range rows, ConstPlane mask, int margin_y = 0) {
  // kUnfiltered is a marker and not a weight, so it must be caught before any tally is built from
  // it.
  if (pass.own_weight == kUnfiltered) {
    const FbRect band = PixelsOf(rows, pass.guide);
    return CopyPlane(pass.guide.Crop(band), pass.destination.Crop(band));
  }
  const OwnTallies own = OwnTalliesByMask(pass.own_weight, mask, [](int m) { return m + 2; });
  // The cast cannot wrap, as a weighted mean stays between the smallest and largest of the pixel
  // and its samples.
  FilterCells(
      pass, rows, mask, own, CrossShape::For(pass.guide, pass.spacing, 0, margin_y),
      [](Pixel pixel, LumaTally tally) { return uint8_t(pixel.value + tally.Correction()); });
}

}  // namespace

int OwnWeight(OwnWeightCurve curve, float strength) {
  constexpr std::array<float, 11> kSteep = {kUnfiltered, 1800, 800, 467, 300, 200,
                                            133,         85,   50,  22,  1};
  constexpr std::array<float, 11> kGentle = {150, 150, 140, 120, 100, 80, 60, 40, 20, 2, 1};
  // Both divisors are at least 2, so masking raises a weight by 1 at most: 1800 becomes 1801, the
  // most a tally has room for.
  static_assert(kSteep[1] + 1 <= kMaxOwnWeight);
  return SaturateCast(AtStrength(curve == OwnWeightCurve::kSteep ? kSteep : kGentle, strength));
}

void vdDenoiseLumaFinalPass(const LumaFinalPass& pass, Range rows) {
  StoreMeans(pass, rows, pass.mask);
}

void vdDenoiseLumaFinalPassGamma(const LumaFinalPass& pass, Range rows) {
  // A detail of 50 gives a power of 1, which leaves the levels about as they are; less darkens the
  // middle tones and more brightens them.
  const float gamma = 1.1f - 0.002f * pass.detail;
  uint8_t curve[256];
  for (int i = 0; i < 256; ++i) {
    curve[i] = SaturateCast<uint8_t>(std::pow(float(i) * 0.003921569f, gamma) * 255);
  }
  StoreMeans(pass, rows, {});
  // The curve runs over this band's stored means in place, so each row must go through it just
  // once.
  const Plane band = pass.destination.Crop(PixelsOf(rows, pass.guide));
  for (int y = 0; y < band.height; ++y) {
    for (uint8_t& value : std::span(band.Row(y), band.width)) value = curve[value];
  }
}

void vdDenoiseLumaFinalPassDetail(const LumaFinalPass& pass, Range rows) {
  if (!HasSamples(pass.mask)) return StoreMeans(pass, rows, {}, 1);

  const bool filtered = pass.own_weight != kUnfiltered;
  // About two thirds of the plain pass's divisor, so the unfiltered pixel keeps more weight: 66
  // instead of 100 at byte 98. The floor of 2 matters for bytes 0 and 1.
  const OwnTallies own = OwnTalliesByMask(pass.own_weight, pass.mask,
                                          [](int m) { return std::max(0.66 * (m + 2), 2.0); });
  const LumaDetail detail(pass.guide, pass.detail);
  const CrossShape shape = CrossShape::For(pass.guide, pass.spacing, 1, 1);
  FilterCells(pass, rows, pass.mask, own, shape, [&](Pixel pixel, LumaTally tally) {
    // Kept as a fraction for AddTo: a pixel of 100 with weight 200 and pull 300 gives 101.5. An
    // unfiltered pass skips the division, because its tallies come from the marker and can weigh
    // nothing.
    const float mean =
        filtered ? float(pixel.value * tally.weight() + tally.pull()) / float(tally.weight())
                 : float(pixel.value);
    return detail.AddTo(mean, pixel.x, pixel.y, pixel.mask_byte);
  });
}

}  // namespace vxcam::superphoto
