// Halving by averaging, by filtering and by dropping samples.
#include "engines/superphoto/resize/halving.h"

#include "engines/superphoto/resize/halving_rows.h"
#include "engines/superphoto/runtime/parallel.h"

#include "engines/superphoto/runtime/gray_image.h"
#include "engines/superphoto/runtime/records.h"
#include "vxcam/superphoto_resize.h"

namespace vxcam::superphoto {
namespace {

// Output rows `rows`, which lie inside both planes.
template <typename Mean>
void HalveBlocks(ConstPlane source, Plane destination, Range rows, Mean mean) {
  // Both halvings round down, so the last column of an odd width is dropped: 7 gives 3.
  const int width = std::min(source.width / 2, destination.width);
  for (int y = rows.first; y <= rows.last; ++y) {
    HalveRow(source.Row(2 * y), source.Row(2 * y + 1), width, destination.Row(y), mean);
  }
}

void HalveBlocks(ConstPlane source, Plane destination, Range rows) {
  // The choice goes by the width of the whole source, so all bands of one plane use the same mean.
  if (source.width % 32 == 0) {
    HalveBlocks(source, destination, rows, kMeanOfPairMeans);
  } else {
    HalveBlocks(source, destination, rows, kBlockMean);
  }
}

// Ranges include their last row: 9 source rows give 0 to 3, and a single row gives 0 to -1, which
// is empty.
Range HalvedRows(ConstPlane source, Plane destination) {
  return {0, std::min(source.height / 2, destination.height) - 1};
}

// Weights 1, 3, 3, 1 add up to 8. Applied down and then across they add up to 64, and the largest
// sum, 64 * 255 = 16320, fits 16 bits.
constexpr uint16_t Binomial(int a, int b, int c, int d) { return uint16_t(a + d + 3 * (b + c)); }

// `source` has even sides.
void PyramidRow(ConstPlane source, int y, uint8_t* __restrict out) {
  // Rows are summed down the columns first, then across, one stretch at a time so that the sums
  // fit a small stack buffer. The chunk must be even, or an output's middle pair of columns would
  // be split between two chunks.
  constexpr int kChunk = 1024;
  // The outer two rows are clamped, so the top and bottom rows repeat at the borders.
  const uint8_t* const rows[] = {source.ClampedRow(2 * y - 1), source.Row(2 * y),
                                 source.Row(2 * y + 1), source.ClampedRow(2 * y + 2)};
  const auto column_sum = [&](int x) {
    return Binomial(rows[0][x], rows[1][x], rows[2][x], rows[3][x]);
  };
  for (int first = 0; first < source.width; first += kChunk) {
    const int count = std::min(kChunk, source.width - first);
    // The two extra sums are the columns on either side of the chunk. They come from the
    // neighbouring chunks' columns or, at the plane's edges, repeat the border column, so chunk
    // boundaries do not show in the output.
    uint16_t sums[kChunk + 2];
    sums[0] = column_sum(std::max(first - 1, 0));
    for (int x = 0; x < count; ++x) sums[x + 1] = column_sum(first + x);
    sums[count + 1] = column_sum(std::min(first + count, source.width - 1));
    // Output x weighs columns 2x - 1 to 2x + 2 of the chunk. The shift by 6 divides by 64 and
    // drops the remainder.
    for (int x = 0; x < count / 2; ++x) {
      *out++ =
          uint8_t(Binomial(sums[2 * x], sums[2 * x + 1], sums[2 * x + 2], sums[2 * x + 3]) >> 6);
    }
  }
}

// Keeps the even pixels of the even rows. Both planes are measured in bytes.
template <int kBytes>
void Decimate(ConstPlane source, Plane destination) {
  // Rounds up, unlike the averaging: 7 pixels give 4, since pixels 0, 2, 4 and 6 are all even. The
  // destination can only lower this.
  const int width = std::min(destination.width / kBytes, (source.width / kBytes + 1) / 2);
  for (int y = 0; y < std::min(destination.height, (source.height + 1) / 2); ++y) {
    const uint8_t* row = source.Row(2 * y);
    uint8_t* __restrict out = destination.Row(y);
    for (int x = 0; x < width; ++x) std::memcpy(out + x * kBytes, row + 2 * x * kBytes, kBytes);
  }
}

// The crop starts where the luma rows end, so an image's height counts luma rows alone, and its
// buffer must hold height / 2 further rows of the same stride.
Plane ChromaAfter(Plane luma) { return luma.Crop({0, luma.height, luma.width, luma.height / 2}); }

}  // namespace

void vdDownscaleHalf(ConstPlane source, Plane destination) {
  HalveBlocks(source, destination, HalvedRows(source, destination));
}

void vdDownscaleHalfInBands(ConstPlane source, Plane destination) {
  const Range rows = HalvedRows(source, destination);
  // An output row reads its own two rows alone, so any split gives the same bytes.
  vdRunParallelOnPool(1, [&](Part part) {
    // vdSplitRange takes the last row, not a count. A part may get no rows.
    const Range band = vdSplitRange(part, rows.last);
    if (!band.empty()) HalveBlocks(source, destination, band);
  });
}

void vdPyramidDownHalf(ConstPlane source, Plane destination) {
  // PyramidRow needs even sides. Cropping first also means that the clamped rows and columns
  // repeat the last even-sized border, not the dropped one. The destination's size is not checked
  // and must be at least half of this.
  const ConstPlane even = source.Crop({0, 0, source.width & ~1, source.height & ~1});
  for (int y = 0; y < even.height / 2; ++y) PyramidRow(even, y, destination.Row(y));
}

void vdPyramidDownHalfInBands(ConstPlane source, Plane destination) {
  const ConstPlane even = source.Crop({0, 0, source.width & ~1, source.height & ~1});
  // An output row reads four rows of the source and writes only itself.
  vdRunParallelOnPool(1, [&](Part part) {
    const Range band = vdSplitRange(part, even.height / 2 - 1);
    // An empty band simply runs no iterations. Neighbouring bands may read the same source rows,
    // but each writes its own output rows.
    for (int y = band.first; y <= band.last; ++y) PyramidRow(even, y, destination.Row(y));
  });
}

}  // namespace vxcam::superphoto

using namespace vxcam;
using namespace vxcam::superphoto;

void vdDownscaleHalf(const _VDGrayImage* source, _VDGrayImage* destination) {
  if (HasData(source) && HasData(destination)) vdDownscaleHalf(ViewOf(source), ViewOf(destination));
}

void vdPyramidDownHalf(const _VDGrayImage* source, _VDGrayImage* destination) {
  // Only the destination's data pointer is used; its recorded size is neither read nor updated. A
  // 640 x 480 source needs room for 320 x 240 bytes.
  if (!HasData(source) || !destination || !destination->data) return;
  vdPyramidDownHalf(ViewOf(source), {destination->data, source->width / 2, source->height / 2});
}

void vdDecimateGrayHalf(const _VDGrayImage* source, _VDGrayImage* destination) {
  if (!HasData(source) || !HasData(destination)) return;
  Decimate<1>(ViewOf(source), ViewOf(destination));
}

void vdDecimateNV21Half(const _VDGrayImage* source, _VDGrayImage* destination) {
  if (!HasData(source) || !HasData(destination)) return;
  // Handles the luma rows alone. The chroma then moves in units of 2 bytes, so each pair stays
  // together in its stored order: a luma width of 8 has 4 pairs, of which 0 and 2 are kept.
  vdDecimateGrayHalf(source, destination);
  Decimate<2>(ChromaAfter(ViewOf(source)), ChromaAfter(ViewOf(destination)));
}
