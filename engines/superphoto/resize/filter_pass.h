// One pass of the filtered resampler, for either direction, pixel size and weight format.
#pragma once

#include "engines/common/numeric.h"
#include "engines/common/plane.h"
#include "engines/superphoto/resize/filter_weights.h"
#include "engines/superphoto/runtime/parallel.h"

namespace vxcam::superphoto::inline resize {

inline constexpr int kRgbBytes = 3;

// The passes measure planes in bytes.
inline Plane BytesOf(const _VDRGBImage* image) {
  return image ? Plane(static_cast<uint8_t*>(image->data), kRgbBytes * image->width, image->height)
               : Plane();
}

template <typename Weight>
struct Filter {
  const Weight* weights;  // `taps` for each output
  const int32_t* starts;  // each output's first tap: a pixel of its row, or a byte of its plane
  int taps;
};
template <typename Weight>
Filter(const Weight*, const int32_t*, int) -> Filter<Weight>;

inline double AddTap(double sum, double weight, uint8_t sample) { return sum + weight * sample; }
inline int32_t AddTap(int32_t sum, int32_t weight, uint8_t sample) {
  return WrapAdd(sum, WrapMul(weight, sample));
}

inline uint8_t ByteOfSum(double sum) { return SaturateCast<uint8_t>(sum + 0.5); }
inline uint8_t ByteOfSum(int32_t sum) { return ClampToByte(sum >> kFixedWeightBits); }

// A line's elements are runs of `lanes` bytes that share their weights: the channels of a pixel
// along a row, or a stretch of a row down the plane.
struct FilterLine {
  const uint8_t* source;
  int start_unit;  // bytes per unit of Filter::starts
  ptrdiff_t source_step;
  uint8_t* destination;
  ptrdiff_t destination_step;
  int lanes;
};

enum class PassOrder { kForward, kBackward };

// Each output is held back until the next has read its taps, which is what lets a line be filtered
// in place.
template <int kMaxLanes, typename Weight>
void RunFilter(Filter<Weight> filter, FilterLine line, Range outputs, PassOrder order) {
  const int lanes = std::min(line.lanes, kMaxLanes);
  uint8_t held[kMaxLanes] = {};
  uint8_t* held_for = nullptr;
  for (int n = 0; n < outputs.size(); ++n) {
    const int output = order == PassOrder::kForward ? outputs.first + n : outputs.last - n;
    Weight sums[kMaxLanes] = {};
    for (int k = 0; k < filter.taps; ++k) {
      const Weight weight = filter.weights[ptrdiff_t{output} * filter.taps + k];
      const uint8_t* tap =
          line.source + filter.starts[output] * line.start_unit + k * line.source_step;
      for (int lane = 0; lane < lanes; ++lane) sums[lane] = AddTap(sums[lane], weight, tap[lane]);
    }
    if (held_for) std::copy_n(held, lanes, held_for);
    for (int lane = 0; lane < lanes; ++lane) held[lane] = ByteOfSum(sums[lane]);
    held_for = line.destination + output * line.destination_step;
  }
  if (held_for) std::copy_n(held, lanes, held_for);
}

// Fills `area`, in pixels, of the destination from the same rows of the source.
template <int kPixelBytes, typename Weight>
void FilterRows(Filter<Weight> filter, ConstPlane source, Plane destination, FbRect area) {
  for (int y = area.y; y < Bottom(area); ++y) {
    const FilterLine line = {source.Row(y),      kPixelBytes, kPixelBytes,
                             destination.Row(y), kPixelBytes, kPixelBytes};
    RunFilter<kPixelBytes>(filter, line, {area.x, Right(area) - 1}, PassOrder::kForward);
  }
}

// Fills `area`, in bytes, of the destination from the same columns of the source.
template <typename Weight>
void FilterColumns(Filter<Weight> filter, ConstPlane source, Plane destination, FbRect area,
                   PassOrder order = PassOrder::kForward) {
  constexpr int kStretch = 256;
  for (int x = area.x; x < Right(area); x += kStretch) {
    const FilterLine line = {source.data + x,    1,
                             source.stride,      destination.data + x,
                             destination.stride, std::min(kStretch, Right(area) - x)};
    RunFilter<kStretch>(filter, line, {area.y, Bottom(area) - 1}, order);
  }
}

}  // namespace vxcam::superphoto::inline resize
