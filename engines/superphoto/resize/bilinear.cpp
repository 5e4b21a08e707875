// Bilinear resizes, strip by strip: each source row is spread to the output's columns once, and
// each output row blends two spread rows.
#include "engines/superphoto/resize/bilinear.h"

#include <array>
#include <utility>

#include "engines/common/numeric.h"
#include "engines/superphoto/resize/geometry.h"
#include "engines/superphoto/runtime/gray_image.h"
#include "engines/superphoto/runtime/parallel.h"
#include "engines/superphoto/sampling/column_gather.h"
#include "vxcam/superphoto_resize.h"

namespace vxcam::superphoto {
namespace {

// Where the output columns of one strip fall in the source.
struct StripColumns {
  void Add(Between position) {
    const auto fraction = SaturateCast<uint32_t>(position.fraction * 0x1p32);
    left[count] = position.first;
    right[count] = position.second;
    high[count] = uint16_t(fraction >> 24);
    middle[count] = uint16_t(fraction >> 8);
    low[count] = uint8_t(fraction);
    ++count;
  }

  int count = 0;
  int left[kStripWidth];
  int right[kStripWidth];
  // The top 8, next 16 and last 8 bits of the fraction, so that 16-bit multiplications serve.
  uint16_t high[kStripWidth];
  uint16_t middle[kStripWidth];
  uint16_t low[kStripWidth];
};

// One source row's samples on either side of each output column.
struct Neighbours {
  uint8_t left[kStripWidth];
  uint8_t right[kStripWidth];
};

class NeighbourGather {
 public:
  NeighbourGather(const StripColumns& columns, int source_width)
      : left_({columns.left, size_t(columns.count)}, source_width),
        right_({columns.right, size_t(columns.count)}, source_width) {}

  void Pick(const uint8_t* row, Neighbours& neighbours) const {
    left_.Pick(row, neighbours.left);
    right_.Pick(row, neighbours.right);
  }

 private:
  const ColumnGather left_;
  const ColumnGather right_;
};

// How a kernel rounds column positions and row weights, unless it says otherwise.
struct Precision {
  static double Quantised(double column) { return column; }
  static uint16_t LowerWeight(double fraction) { return SaturateCast<uint16_t>(fraction * kOneQ8); }
};

struct FixedPointColumns : Precision {
  static double Quantised(double column) { return std::trunc(column * kOneQ16) / kOneQ16; }
};

struct TruncatedUpperWeight : Precision {
  static uint16_t LowerWeight(double fraction) {
    return uint16_t(kOneQ8 - SaturateCast((1 - fraction) * kOneQ8));
  }
};

// Weights in 1/256 on both axes, which makes the resize separable.
template <typename KernelPrecision>
struct SeparableKernel {
  using Rounding = KernelPrecision;
  static constexpr int kChannels = 1;
  using SpreadRow = std::array<uint16_t, kStripWidth>;  // Q8

  void Spread(const StripColumns& columns, const NeighbourGather& gather, int y,
              SpreadRow& __restrict row) const {
    Neighbours samples;
    gather.Pick(sources[0].Row(y), samples);
    for (int x = 0; x < columns.count; ++x) {
      const int left = samples.left[x];
      row[x] = uint16_t(left * kOneQ8 + columns.high[x] * (samples.right[x] - left));
    }
  }

  static void Blend(const StripColumns& columns, const SpreadRow& upper, const SpreadRow& lower,
                    uint16_t down, uint8_t* __restrict out) {
    const uint16_t up = uint16_t(kOneQ8 - down);
    for (int x = 0, count = columns.count; x < count; ++x) {
      // Whole levels and their fractions are blended apart, so that no sum exceeds 16 bits.
      const uint16_t levels = uint16_t(up * (upper[x] >> 8) + down * (lower[x] >> 8));
      const uint16_t fractions = uint16_t(up * (upper[x] & 255) + down * (lower[x] & 255));
      out[x] = uint8_t(uint16_t(levels + (fractions >> 8) + kOneQ8 / 2) >> 8);
    }
  }

  ConstPlane sources[kChannels];
};

// Four weights in 1/65536, shared by `kPlanes` sources whose results are interleaved.
template <int kPlanes>
struct FourWeightKernel {
  using Rounding = Precision;
  static constexpr int kChannels = kPlanes;
  using SpreadRow = std::array<Neighbours, kChannels>;

  void Spread(const StripColumns&, const NeighbourGather& gather, int y, SpreadRow& row) const {
    for (int c = 0; c < kChannels; ++c) gather.Pick(sources[c].Row(y), row[c]);
  }

  // With f a column's fraction in 1/2^32 and FY = 256 * down, the row's in 1/65536, the right-hand
  // weight is FX = f >> 16: `both_right` is FX and `both_lower` is FY. The lower right's weight is
  // FXY = trunc(f * FY / 2^32), which is high * down + (middle * down + low * down / 256) >> 16
  // and so comes exactly from 16-bit products: the bits that `carry` drops cannot reach the
  // integer part. FXY <= FY and FXY <= FX, so the lower left FY - FXY (at most 65280) and the upper
  // right FX - FXY (at most 65535) never wrap. The upper left is what these leave of 2^16, worked
  // out modulo 2^16, so the four sum to 2^16 (65535 where the upper left alone is 2^16, below).
  // Its true value 2^16 - FY - FX + FXY lies in 0 ... 2^16, since
  // FX - FXY < f * (2^16 - FY) / 2^32 + 1, and is 2^16 only when FX and FY are 0. A weighted sum
  // of bytes is then below 2^24.
  static void Blend(const StripColumns& columns, const SpreadRow& upper, const SpreadRow& lower,
                    uint16_t down, uint8_t* __restrict out) {
    const uint16_t both_lower = uint16_t(down << 8);
    for (int x = 0, count = columns.count; x < count; ++x) {
      const uint16_t both_right = uint16_t(columns.high[x] << 8 | columns.middle[x] >> 8);
      const uint16_t carry = uint16_t(columns.low[x] * down) >> 8;
      const uint16_t lower_right =
          uint16_t(columns.high[x] * down + ((uint32_t{columns.middle[x]} * down + carry) >> 16));
      const uint16_t lower_left = uint16_t(both_lower - lower_right);
      const uint16_t upper_right = uint16_t(both_right - lower_right);
      // A weight of 65536 does not fit, but then it stands alone and 65535 rounds to the same.
      const uint16_t upper_left =
          (both_lower | both_right) == 0 ? 0xffff : uint16_t(-both_lower - upper_right);
      for (int c = 0; c < kChannels; ++c) {
        const uint32_t sum =
            uint32_t{upper_left} * upper[c].left[x] + uint32_t{upper_right} * upper[c].right[x] +
            uint32_t{lower_left} * lower[c].left[x] + uint32_t{lower_right} * lower[c].right[x];
        out[x * kChannels + c] = uint8_t((sum + kOneQ16 / 2) >> 16);
      }
    }
  }

  ConstPlane sources[kChannels];
};

// `strip` begins at the strip's first column.
template <typename Kernel>
void ResizeStrip(const Kernel& kernel, const StripColumns& columns, ResizeAxis<double> vertical,
                 Range rows, Plane strip) {
  const ConstPlane source = kernel.sources[0];
  const NeighbourGather gather(columns, source.width);

  // Neighbouring rows differ in parity, so they never evict one another.
  typename Kernel::SpreadRow spread[2];
  int held[2] = {-1, -1};
  const auto spread_row = [&](int y) -> const auto& {
    if (std::exchange(held[y & 1], y) != y) kernel.Spread(columns, gather, y, spread[y & 1]);
    return spread[y & 1];
  };

  for (int y = rows.first; y <= rows.last; ++y) {
    const Between row = Between::At(vertical.At(y), source.height);
    Kernel::Blend(columns, spread_row(row.first), spread_row(row.second),
                  Kernel::Rounding::LowerWeight(row.fraction), strip.Row(y));
  }
}

// `destination` is measured in bytes.
template <typename Kernel>
void ResizeRows(const Kernel& kernel, Plane destination, Range rows) {
  const ConstPlane source = kernel.sources[0];
  const int width = destination.width / Kernel::kChannels;
  const ResizeGeometry<> geometry(source.width, source.height, width, destination.height);
  const double step = Kernel::Rounding::Quantised(geometry.x.step);
  double position = Kernel::Rounding::Quantised(geometry.x.start);

  for (int x = 0; x < width; x += kStripWidth) {
    StripColumns columns;
    for (; columns.count < std::min(kStripWidth, width - x); position += step) {
      columns.Add(Between::At(position, source.width));
    }
    const FbRect strip = {x * Kernel::kChannels, 0, columns.count * Kernel::kChannels,
                          destination.height};
    ResizeStrip(kernel, columns, geometry.y, rows, destination.Crop(strip));
  }
}

template <typename Kernel>
void Resize(const Kernel& kernel, Plane destination, int extra_bytes, int threads) {
  if (IsEmpty(kernel.sources[0].bounds()) || IsEmpty(destination.bounds())) return;
  ForEachRange(destination.height, threads, [&](Range rows) {
    ResizeRows(kernel, destination, rows);
    FillPlane(destination.Crop({destination.width, rows.first, extra_bytes, rows.size()}), 0);
  });
}

Plane PaddedView(const _VDGrayImage* image, int extra_bytes) {
  Plane plane = ViewOf(image);
  plane.stride += extra_bytes;
  return plane;
}

}  // namespace

void vdResizeBilinear(ConstPlane source, Plane destination, int extra_bytes, int threads) {
  Resize(FourWeightKernel<1>{{source}}, destination, extra_bytes, threads);
}

void vdResizeBilinear3Rows(ConstPlane source, Plane destination, int extra_bytes, int threads) {
  Resize(SeparableKernel<FixedPointColumns>{{source}}, destination, extra_bytes, threads);
}

void vdResizeBilinearUV(ConstPlane u, ConstPlane v, const _VDYUVImage& output, int extra_rows,
                        int extra_bytes, int threads) {
  const bool full_height = output.format == VD_YUV_422SP;
  if (!full_height && output.format != VD_YUV_NV21 && output.format != VD_YUV_NV12) return;
  if (IsEmpty(u.bounds()) || u.bounds() != v.bounds() || output.width < 2 || output.height < 2)
    return;
  if (output.format == VD_YUV_NV21) std::swap(u, v);

  const int stride = output.width + extra_bytes;
  uint8_t* const chroma = output.data + ptrdiff_t{output.height + extra_rows} * stride;
  const Plane pairs(chroma, output.width & ~1, output.height / 2,
                    full_height ? 2 * stride : stride);
  Resize(FourWeightKernel<2>{{u, v}}, pairs, extra_bytes, threads);
  if (!full_height) return;

  for (int y = 1; y < output.height; ++y) {
    const uint8_t* computed = pairs.ClampedRow(y / 2);
    uint8_t* row = chroma + ptrdiff_t{y} * stride;
    if (row != computed) std::copy_n(computed, pairs.width + extra_bytes, row);
  }
}

}  // namespace vxcam::superphoto

using namespace vxcam;
using namespace vxcam::superphoto;

int vdResizeBilinear(const _VDGrayImage* source, _VDGrayImage* destination, int, int extraBytes,
                     int threads) {
  vdResizeBilinear(ViewOf(source), PaddedView(destination, extraBytes), extraBytes, threads);
  return 0;
}

int vdResizeBilinear3Rows(const _VDGrayImage* source, _VDGrayImage* destination, int,
                          int extraBytes, int extraSourceBytes, int threads) {
  vdResizeBilinear3Rows(PaddedView(source, extraSourceBytes), PaddedView(destination, extraBytes),
                        extraBytes, threads);
  return 0;
}

int vdResizeBilinearUV(const _VDGrayImage* u, const _VDGrayImage* v, _VDYUVImage* output,
                       int extraRows, int extraBytes, int threads) {
  if (output) vdResizeBilinearUV(ViewOf(u), ViewOf(v), *output, extraRows, extraBytes, threads);
  return 0;
}

void vdResizeBilinearTablePar(const _VDGrayImage* source, _VDGrayImage* destination, int firstRow,
                              int endRow) {
  const Plane from = ViewOf(source), to = ViewOf(destination);
  if (IsEmpty(from.bounds()) || IsEmpty(to.bounds())) return;
  ResizeRows(SeparableKernel<TruncatedUpperWeight>{{from}}, to,
             {std::max(firstRow, 0), std::clamp(endRow, 0, to.height) - 1});
}
