// Nearest-neighbour rescaling of every pixel layout.
#include "engines/superphoto/resize/nearest.h"

#include <cstring>
#include <numeric>
#include <utility>

#include "engines/common/numeric.h"
#include "engines/superphoto/runtime/gray_image.h"
#include "engines/superphoto/sampling/area.h"
#include "engines/superphoto/sampling/column_gather.h"
#include "vxcam/superphoto_resize.h"

namespace vxcam::superphoto {
namespace {

// Gives i * from / to for i = 0, 1, ... without dividing.
class NearestSteps {
 public:
  // Divides once, so `to` must not be zero. The quotient is the whole step and the remainder
  // collects as an error. From 5 to 3 gives quotient 1 and remainder 2, and Next() returns 0, 1,
  // 3.
  NearestSteps(int from, int to) : quotient_(from / to), remainder_(from % to), divisor_(to) {}

  int Next() {
    const int current = index_;
    index_ += quotient_;
    error_ += remainder_;
    // One subtraction is enough: the error and the remainder are both below the divisor, so their
    // sum is below twice the divisor.
    if (error_ >= divisor_) {
      error_ -= divisor_;
      ++index_;
    }
    return current;
  }

 private:
  const int quotient_;
  // Unsigned because the error plus the remainder can pass INT32_MAX for very large sizes, which
  // would overflow an int.
  const uint32_t remainder_;
  const uint32_t divisor_;
  int index_ = 0;
  uint32_t error_ = 0;
};

template <int kBytes>
void CopyPixels(const uint8_t* picked, int count, uint8_t* out) {
  std::memcpy(out, picked, count * kBytes);
}

// Both planes are measured in bytes. convert(picked, count, out) turns `count` source pixels into
// destination pixels.
template <int kSourceBytes, int kDestinationBytes = kSourceBytes, typename Convert>
void ResizeNearest(ConstPlane source, Plane destination, Convert convert) {
  // Whole pixels only, so a strip's bytes fit the fixed arrays below and no pixel is split between
  // two strips.
  constexpr int kStripPixels = kStripWidth / kSourceBytes;
  // Has to come before the steps are set up, since they divide by the destination's size.
  if (IsEmpty(source.bounds()) || IsEmpty(destination.bounds())) return;
  const int width = destination.width / kDestinationBytes;
  // One stepper serves all strips: each strip goes on from the column where the last one stopped.
  // The rows, by contrast, start afresh in each strip.
  NearestSteps columns(source.width / kSourceBytes, width);

  for (int x = 0; x < width; x += kStripPixels) {
    const int count = std::min(kStripPixels, width - x);
    int offsets[kStripWidth];
    for (int i = 0; i < count; ++i) {
      // Spreads a pixel's column into the offsets of its bytes: with two-byte pixels, source
      // column 3 becomes offsets 6 and 7.
      std::iota(offsets + i * kSourceBytes, offsets + (i + 1) * kSourceBytes,
                columns.Next() * kSourceBytes);
    }
    // Built once per strip and reused for every row, as the columns picked do not depend on y.
    const ColumnGather gather({offsets, size_t(count * kSourceBytes)}, source.width);

    NearestSteps rows(source.height, destination.height);
    uint8_t picked[kStripWidth];
    // No row is -1, so the first pass always picks. When enlarging, a repeated source row is not
    // picked again: 2 rows to 4 visit rows 0, 0, 1, 1 and pick only twice. `picked` must therefore
    // stay unchanged between rows, and convert still runs for each output row.
    for (int y = 0, held = -1; y < destination.height; ++y) {
      const int row = rows.Next();
      if (std::exchange(held, row) != row) gather.Pick(source.Row(row), picked);
      convert(picked, count, destination.Row(y) + x * kDestinationBytes);
    }
  }
}

// gray(pixel) reads `kBytes` bytes.
template <int kBytes, typename Gray>
void ResizeInterleavedToGray(const _VDGrayImage* source, _VDGrayImage* destination,
                             const _VDRect* from, const _VDRect* to, Gray gray) {
  const ConstPlane bytes = ViewOf(source);
  // Clipped in pixels and only then scaled to bytes, so the crop starts and ends on whole pixels.
  const FbRect area = ClippedArea(from, bytes.width / kBytes, bytes.height);
  ResizeNearest<kBytes, 1>(bytes.Crop({area.x * kBytes, area.y, area.width * kBytes, area.height}),
                           ClippedCrop(ViewOf(destination), to),
                           [&](const uint8_t* picked, int count, uint8_t* out) {
                             for (int x = 0; x < count; ++x) out[x] = gray(picked + x * kBytes);
                           });
}

// The low byte comes first. The five-bit fields are doubled to match the range of the six-bit one,
// so the sum is at most 62 + 63 + 62 = 187 and fits a byte without scaling.
uint8_t GrayOfRgb565(const uint8_t* pixel) {
  const int word = pixel[1] << 8 | pixel[0];
  return uint8_t(2 * (word >> 11) + (word >> 5 & 63) + 2 * (word & 31));
}

}  // namespace

void vdResizeNearest(ConstPlane source, Plane destination) {
  ResizeNearest<1>(source, destination, CopyPixels<1>);
}

void vdResizeNearest16(PlaneView<const uint16_t> source, PlaneView<uint16_t> destination) {
  // Width and stride both count samples and so both double; the height stays as it is.
  vdResizeNearestPairs({reinterpret_cast<const uint8_t*>(source.data), 2 * source.width,
                        source.height, 2 * source.stride},
                       {reinterpret_cast<uint8_t*>(destination.data), 2 * destination.width,
                        destination.height, 2 * destination.stride});
}

void vdResizeNearestPairs(ConstPlane source, Plane destination) {
  ResizeNearest<2>(source, destination, CopyPixels<2>);
}

void vdResizeNearestRect(ConstPlane source, Plane destination, _VDRect from, _VDRect to) {
  vdResizeNearest(ClippedCrop(source, &from), ClippedCrop(destination, &to));
}

}  // namespace vxcam::superphoto

using namespace vxcam;
using namespace vxcam::superphoto;

void vdResizeNearest(const _VDGrayImage* source, _VDGrayImage* destination) {
  vdResizeNearestRect(source, destination, nullptr, nullptr);
}

void vdResizeNearest16(const _VDGrayImage* source, _VDGrayImage* destination) {
  vdResizeNearestRect16(source, destination, nullptr, nullptr);
}

void vdResizeNearestRect(const _VDGrayImage* source, _VDGrayImage* destination, const _VDRect* from,
                         const _VDRect* to) {
  vdResizeNearest(ClippedCrop(ViewOf(source), from), ClippedCrop(ViewOf(destination), to));
}

void vdResizeNearestRect16(const _VDGrayImage* source, _VDGrayImage* destination,
                           const _VDRect* from, const _VDRect* to) {
  vdResizeNearest16(ClippedCrop(ViewOf<uint16_t>(source), from),
                    ClippedCrop(ViewOf<uint16_t>(destination), to));
}

void vdResizeNearestRectStats(const _VDGrayImage* source, _VDGrayImage* destination,
                              const _VDRect* from, const _VDRect* to, float* variance,
                              float* mean) {
  int64_t samples = 0, sum = 0, squares = 0;
  // The sums run over output samples, so a source sample that is repeated counts each time and one
  // that is skipped does not count.
  ResizeNearest<1>(ClippedCrop(ViewOf(source), from), ClippedCrop(ViewOf(destination), to),
                   [&](const uint8_t* picked, int count, uint8_t* out) {
                     CopyPixels<1>(picked, count, out);
                     samples += count;
                     // These int subtotals cover one row of one strip; the totals for the whole
                     // picture need the 64-bit sums.
                     sum += std::accumulate(picked, picked + count, 0);
                     squares += std::inner_product(picked, picked + count, picked, 0);
                   });
  // At least 1, so that an empty output gives mean 0 and variance 0 instead of 0 / 0. The mean has
  // to be stored before the variance, which reads it back. Samples 1 and 3 have sum 4 and squares
  // 10: mean 2, variance 5 - 4 = 1.
  const float divisor = float(std::max<int64_t>(samples, 1));
  *mean = float(sum) / divisor;
  *variance = float(squares) / divisor - Square(*mean);
}

void vdResizeNearestRectRGB565ToGray(const _VDGrayImage* source, _VDGrayImage* destination,
                                     const _VDRect* from, const _VDRect* to) {
  ResizeInterleavedToGray<2>(source, destination, from, to, GrayOfRgb565);
}

void vdResizeNearestRectByte1(const _VDGrayImage* source, _VDGrayImage* destination,
                              const _VDRect* from, const _VDRect* to) {
  ResizeInterleavedToGray<4>(source, destination, from, to,
                             [](const uint8_t* pixel) { return pixel[1]; });
}

void vdResizeNearestRectByte2(const _VDGrayImage* source, _VDGrayImage* destination,
                              const _VDRect* from, const _VDRect* to) {
  ResizeInterleavedToGray<4>(source, destination, from, to,
                             [](const uint8_t* pixel) { return pixel[2]; });
}
