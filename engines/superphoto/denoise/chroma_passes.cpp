#include "engines/superphoto/denoise/chroma_passes.h"

namespace vxcam::superphoto {
namespace {

constexpr int kWideMaskByte = 5;

struct Sums {
  int32_t weight[kMaxStripWidth];
  int32_t u[kMaxStripWidth];
  int32_t v[kMaxStripWidth];
};

// One pixel of each cell in a strip of grid row `row`: the one at (dx, dy) within it.
void SumRow(const ChromaPass& pass, int row, int dx, int dy, Strip strip, const uint8_t* mask_bytes,
            Sums& __restrict sums) {
  const int ratio = pass.luma_guide.width / pass.guide.u.width;
  const int reach = pass.spacing / 2;
  const int width = GridExtent(pass.guide.u.width);
  const Arms rows(row, reach, GridExtent(pass.guide.u.height));
  const CrossRow luma_row({pass.luma_source, 2 * ratio}, row, rows);
  const CrossRow u_row(pass.source.u, row, rows), v_row(pass.source.v, row, rows);
  const uint8_t* const own_luma = pass.luma_guide.ClampedRow(ratio * (2 * row + dy)) + ratio * dx;
  const uint8_t* const own_u = pass.guide.u.Row(2 * row + dy) + dx;
  const uint8_t* const own_v = pass.guide.v.Row(2 * row + dy) + dx;
  const ChromaWeights& weights = pass.weights;

  for (int i = 0; i < strip.width; ++i) {
    const int cell = strip.x + i;
    const Arms columns(cell, reach, width);
    const Cross luma = luma_row.At(cell, columns);
    const Cross u = u_row.At(cell, columns), v = v_row.At(cell, columns);
    const bool wide = mask_bytes[i] >= kWideMaskByte;
    int weight_sum = 1, u_sum = own_u[2 * cell], v_sum = own_v[2 * cell];
    const int32_t* const by_luma = weights.luma[wide].Around(own_luma[2 * ratio * cell]);
    const int32_t* const by_u = weights.u[wide].Around(u_sum);
    const int32_t* const by_v = weights.v[wide].Around(v_sum);
    for (int k = 0; k < kCrossPoints; ++k) {
      const int weight = by_luma[luma[k]] * by_u[u[k]] * by_v[v[k]];
      weight_sum += weight;
      u_sum += weight * u[k];
      v_sum += weight * v[k];
    }
    sums.weight[i] = weight_sum;
    sums.u[i] = u_sum;
    sums.v[i] = v_sum;
  }
}

void StoreMeans(const int32_t* __restrict sums, const int32_t* __restrict weights, int count,
                uint8_t* out, int step) {
  for (int i = 0; i < count; ++i)
    out[i * step] = uint8_t(int(float(sums[i]) / float(weights[i]) + 0.5f));
}

}  // namespace

void vdDenoiseChromaGridPass(const ChromaPass& pass, UvPair<Grid> destination, Range rows) {
  Sums sums;
  ForEachMaskedRow(
      rows, pass.guide.u.width, pass.mask, [&](int row, Strip strip, const uint8_t* bytes) {
        SumRow(pass, row, 0, 0, strip, bytes, sums);
        const int step = destination.u.step;
        StoreMeans(sums.u, sums.weight, strip.width, destination.u.Row(row) + strip.x * step, step);
        StoreMeans(sums.v, sums.weight, strip.width, destination.v.Row(row) + strip.x * step, step);
      });
}

void vdDenoiseChromaFinalPass(const ChromaPass& pass, UvPair<Plane> destination, Range rows) {
  Sums sums;
  ForEachMaskedRow(
      rows, pass.guide.u.width, pass.mask, [&](int row, Strip strip, const uint8_t* bytes) {
        for (int dy = 0; dy < 2 && 2 * row + dy < pass.guide.u.height; ++dy)
          for (int dx = 0; dx < 2; ++dx) {
            const Strip s{strip.x,
                          std::min(strip.width, GridExtent(pass.guide.u.width - dx) - strip.x)};
            SumRow(pass, row, dx, dy, s, bytes, sums);
            StoreMeans(sums.u, sums.weight, s.width,
                       destination.u.Row(2 * row + dy) + strip.x * 2 + dx, 2);
            StoreMeans(sums.v, sums.weight, s.width,
                       destination.v.Row(2 * row + dy) + strip.x * 2 + dx, 2);
          }
      });
}

}  // namespace vxcam::superphoto
