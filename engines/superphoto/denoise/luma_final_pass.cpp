// The luma denoiser's last pass, from the grid back to every pixel, and its two twins.
#include "engines/superphoto/denoise/luma_detail.h"
#include "engines/superphoto/denoise/luma_passes.h"

namespace vxcam::superphoto {
namespace {

// The unfiltered pixel's weight for each mask byte.
using OwnWeights = std::array<int32_t, 256>;

template <typename DivisorOf>
OwnWeights OwnWeightsByMask(int own_weight, ConstPlane mask, const DivisorOf& divisor_of) {
  OwnWeights weights;
  for (int byte = 0; byte < 256; ++byte) {
    weights[byte] =
        HasSamples(mask) ? int(float(2 * own_weight) / float(divisor_of(byte)) + 1) : own_weight;
  }
  return weights;
}

// Grid points at the edges that serve only their own cell.
struct Margins {
  int columns = 0;
  int rows = 0;
};

struct Pixel {
  int x;
  int y;
  int value;
  int mask_byte;
};

// Stores finish(pixel, tally) for every pixel. Half a cell counts its pixels twice.
template <typename Finish>
void FilterCells(const LumaFinalPass& pass, Range rows, ConstPlane mask,
                 const OwnWeights& own_weights, Margins margins, const Finish& finish) {
  ForEachMaskedRow(rows, pass.guide.width, mask, [&](int row, Strip strip, const uint8_t* bytes) {
    const ConstPlane guide = pass.guide;
    const LumaWeights& weights = pass.weights;
    const int reach = pass.spacing / 2;
    const CrossRow crosses(pass.source, row, {row, reach, GridExtent(guide.height), margins.rows});
    const int ys[] = {2 * row, std::min(2 * row + 1, guide.height - 1)};
    const uint8_t* const in[] = {guide.Row(ys[0]), guide.Row(ys[1])};
    uint8_t* const out[] = {pass.destination.Row(ys[0]), pass.destination.Row(ys[1])};
    const int margin = margins.columns;

    for (int cell = strip.x; cell < strip.end(); ++cell) {
      const Cross samples = crosses.At(cell, {cell, reach, GridExtent(guide.width), margin});
      const int byte = bytes[cell - strip.x];
      const int own_weight = own_weights[byte];
      const int xs[] = {2 * cell, std::min(2 * cell + 1, guide.width - 1)};
      uint8_t results[4];
      for (int i = 0; i < 4; ++i) {
        const Pixel pixel{xs[i % 2], ys[i / 2], in[i / 2][xs[i % 2]], byte};
        results[i] = finish(pixel, weights.Tally(pixel.value, own_weight, samples));
      }
      for (int i = 0; i < 4; ++i) out[i / 2][xs[i % 2]] = results[i];
    }
  });
}

FbRect PixelsOf(Range rows, ConstPlane picture) {
  return {0, 2 * rows.first, picture.width,
          std::min(2 * rows.size(), picture.height - 2 * rows.first)};
}

void StoreMeans(const LumaFinalPass& pass, Range rows, ConstPlane mask, Margins margins) {
  if (pass.own_weight == kUnfiltered) {
    const FbRect band = PixelsOf(rows, pass.guide);
    return CopyPlane(pass.guide.Crop(band), pass.destination.Crop(band));
  }
  FilterCells(
      pass, rows, mask, OwnWeightsByMask(pass.own_weight, mask, [](int m) { return m + 2; }),
      margins,
      [](Pixel pixel, LumaTally tally) { return uint8_t(pixel.value + tally.Correction()); });
}

}  // namespace

int OwnWeight(OwnWeightCurve curve, float strength) {
  constexpr std::array<float, 11> kSteep = {kUnfiltered, 1800, 800, 467, 300, 200,
                                            133,         85,   50,  22,  1};
  constexpr std::array<float, 11> kGentle = {150, 150, 140, 120, 100, 80, 60, 40, 20, 2, 1};
  static_assert(kSteep[1] + 1 <= kMaxOwnWeight);
  return int(AtStrength(curve == OwnWeightCurve::kSteep ? kSteep : kGentle, strength));
}

void vdDenoiseLumaFinalPass(const LumaFinalPass& pass, Range rows) {
  StoreMeans(pass, rows, pass.mask, {});
}

void vdDenoiseLumaFinalPassGamma(const LumaFinalPass& pass, Range rows) {
  const float gamma = 1.1f - 0.002f * pass.detail;
  uint8_t curve[256];
  for (int i = 0; i < 256; ++i) {
    curve[i] = SaturateCast<uint8_t>(std::pow(float(i) * 0.003921569f, gamma) * 255);
  }
  StoreMeans(pass, rows, {}, {});
  const Plane band = pass.destination.Crop(PixelsOf(rows, pass.guide));
  for (int y = 0; y < band.height; ++y) {
    for (uint8_t& value : std::span(band.Row(y), band.width)) value = curve[value];
  }
}

void vdDenoiseLumaFinalPassDetail(const LumaFinalPass& pass, Range rows) {
  if (!HasSamples(pass.mask)) return StoreMeans(pass, rows, {}, {.rows = 1});

  const bool filtered = pass.own_weight != kUnfiltered;
  const OwnWeights own_weights = OwnWeightsByMask(
      pass.own_weight, pass.mask, [](int m) { return std::max(0.66 * (m + 2), 2.0); });
  const LumaDetail detail(pass.guide, pass.detail);
  FilterCells(pass, rows, pass.mask, own_weights, {1, 1}, [&](Pixel pixel, LumaTally tally) {
    const float mean =
        filtered ? float(pixel.value * tally.weight() + tally.pull()) / float(tally.weight())
                 : float(pixel.value);
    return detail.AddTo(mean, pixel.x, pixel.y, pixel.mask_byte);
  });
}

}  // namespace vxcam::superphoto
