/*
 * Smooths a picture with 3 x 3 kernels in two arithmetics: exact integer sums, and chained byte
 * averages whose roundings partly cancel. HalveRow runs the averages down the columns into a short
 * line buffer and then along that line, one strip at a time. The exact kernels are handed to the
 * shared neighbourhood helpers instead. The public functions choose the arithmetic for each part
 * of the picture, and since the two can differ by rounding, moving a seam between them changes the
 * output.
 */
#include "engines/superphoto/filters/blur3x3.h"

#include "engines/superphoto/filters/neighbourhood.h"

namespace vxcam::superphoto {
namespace {

constexpr int kBlockWidth = 16;

// The weights of [1 2 1] in both directions add up to 16, and those of [1 6 1] to 64. The division
// truncates toward zero, which matters for negative samples in the 32 bit form.
constexpr auto kExactGauss = [](const auto& pixels) { return pixels.Sum(2) / 16; };
constexpr auto kExactMild = [](const auto& pixels) { return pixels.Sum(6) / 64; };

// [1 2 1] and [1 6 1] without ever leaving eight bits.
constexpr uint8_t HalfUp(uint8_t a, uint8_t b) { return uint8_t((a + b + 1) >> 1); }
// a + b equals 2 * (a & b) + (a ^ b), so this is the average rounded down without a ninth bit: 255
// and 254 give 254.
constexpr uint8_t HalfDown(uint8_t a, uint8_t b) { return uint8_t((a & b) + ((a ^ b) >> 1)); }
// The outer pair rounds up and the second step down, so the errors work against each other. For
// 10, 20, 13 the steps give 12 and then 16, where the exact value is 15.75.
constexpr uint8_t HalvingGauss(uint8_t before, uint8_t centre, uint8_t after) {
  return HalfDown(HalfUp(before, after), centre);
}
// Averaging with the centre once more turns the weights 1 2 1 into 1 6 1: for 10, 20, 13 the
// result is 18, against 17.875.
constexpr uint8_t HalvingMild(uint8_t before, uint8_t centre, uint8_t after) {
  return HalfDown(HalvingGauss(before, centre, after), centre);
}

template <auto kHalving>
void HalveRun(Window<uint8_t, 3> window, uint8_t* __restrict out, int count) {
  for (int i = 0; i < count; ++i) out[i] = kHalving(window[0][i], window[1][i], window[2][i]);
}

// Vertically first.
template <auto kHalving>
void HalveRow(ConstPlane source, int y, uint8_t* out) {
  ForEachStrip({0, source.width}, [&](Strip strip) {
    // One extra column on each side lets the horizontal step read its neighbours across strip
    // borders.
    uint8_t line[1 + kMaxStripWidth + 1];
    const auto halve_columns = [&](int x, uint8_t* to, int count) {
      HalveRun<kHalving>(VerticalWindow<3>(source, x, y), to, count);
    };
    // At a strip border this is the true neighbour column, filtered again; at the picture's edge
    // it is the edge column repeated.
    halve_columns(std::max(strip.x - 1, 0), line, 1);
    halve_columns(strip.x, line + 1, strip.width);
    halve_columns(std::min(strip.end(), source.width - 1), line + 1 + strip.width, 1);
    // Entries i, i + 1 and i + 2 of the line are the left, centre and right of output column i.
    HalveRun<kHalving>({line, line + 1, line + 2}, out + strip.x, strip.width);
  });
}

void ExactGaussRow(ConstPlane source, int y, uint8_t* out) {
  FilterRow3x3(source, y, {0, source.width}, out, kExactGauss);
}

// Filters the whole blocks and the columns after them as two separate pictures.
template <auto kBlocksRow, auto kRestRow>
void FilterBlocksAndRest(ConstPlane source, Plane destination, int threads) {
  // A width of 37 splits into 32 and 5. Each crop repeats its own edge sample, so column 31 never
  // sees column 32.
  const int seam = source.width / kBlockWidth * kBlockWidth;
  const ConstPlane blocks = source.Crop({0, 0, seam, source.height});
  const ConstPlane rest = source.Crop({seam, 0, source.width - seam, source.height});
  ForEachRow3x3(source.height, threads, [&](int y) {
    kBlocksRow(blocks, y, destination.Row(y));
    kRestRow(rest, y, destination.Row(y) + seam);
  });
}

template <auto kRow>
void FilterBlocks(ConstPlane source, Plane destination, int threads) {
  // The view is a copy, so the caller's plane keeps its width. Of 37 columns 32 are written; a
  // picture of 10 columns is filtered whole.
  if (source.width >= kBlockWidth) source.width -= source.width % kBlockWidth;
  ForEachRow3x3(source.height, threads, [&](int y) { kRow(source, y, destination.Row(y)); });
}

}  // namespace

void vdGaussBlur3x3(ConstPlane source, Plane destination, int threads) {
  FilterBlocksAndRest<HalveRow<HalvingGauss>, ExactGaussRow>(source, destination, threads);
}
void vdMildBlur3x3(ConstPlane source, Plane destination, int threads) {
  FilterBlocksAndRest<HalveRow<HalvingMild>, HalveRow<HalvingGauss>>(source, destination, threads);
}
void vdGaussBlur3x3NEON(ConstPlane source, Plane destination, int threads) {
  FilterBlocks<HalveRow<HalvingGauss>>(source, destination, threads);
}
void vdMildBlur3x3NEON(ConstPlane source, Plane destination, int threads) {
  FilterBlocks<HalveRow<HalvingMild>>(source, destination, threads);
}

void vdGaussBlur3x3Scalar(ConstPlane source, Plane destination, int threads) {
  ForEachRow3x3(source.height, threads,
                [&](int y) { ExactGaussRow(source, y, destination.Row(y)); });
}

void vdMildBlur3x3Scalar(ConstPlane source, Plane destination, int threads) {
  ForEachRow3x3(source.height, threads, [&](int y) {
    uint8_t* const out = destination.Row(y);
    const int last = source.width - 1;
    // With one or two columns no pixel is inside, so the split below would have no middle part.
    if (y == 0 || y == source.height - 1 || last < 2) return ExactGaussRow(source, y, out);
    FilterRow3x3(source, y, {0, 1}, out, kExactGauss);
    // A strip is given as first column and width, and the output pointer is advanced to match.
    FilterRow3x3(source, y, {1, last - 1}, out + 1, kExactMild);
    FilterRow3x3(source, y, {last, 1}, out + last, kExactGauss);
  });
}

void vdGaussBlur3x3Separable(ConstPlane source, Plane destination, bool band_above,
                             bool band_below) {
  const auto rows_first = [](const Neighbourhood<uint8_t>& pixels) {
    const auto row = [&](int y) {
      return HalvingGauss(pixels.at[y][0], pixels.at[y][1], pixels.at[y][2]);
    };
    return HalvingGauss(row(0), row(1), row(2));
  };
  // For width 37 this is 17: columns 0 to 16 use halving and the rest exact sums. Below 16 columns
  // it would be negative, so it becomes 0 and the whole row is exact.
  const int inner_seam = std::max((source.width / kBlockWidth - 1) * kBlockWidth + 1, 0);
  const Range rows = Seams{band_above, band_below}.Stored({0, source.height - 1});
  for (int y = rows.first; y <= rows.last; ++y) {
    // The first and last row count within this view, so a band's own edge rows are exact as well.
    const int seam = y == 0 || y == source.height - 1 ? 0 : inner_seam;
    FilterRow3x3(source, y, {0, seam}, destination.Row(y), rows_first);
    FilterRow3x3(source, y, {seam, source.width - seam}, destination.Row(y) + seam, kExactGauss);
  }
}

void vdGaussBlur3x3Interior(ConstPlane source, Plane destination) {
  FilterInterior3x3(source, destination, 1, kExactGauss);
}
void vdGaussBlur3x3Int32(PlaneView<const int32_t> source, PlaneView<int32_t> destination) {
  FilterInterior3x3(source, destination, 1, kExactGauss);
}

}  // namespace vxcam::superphoto
