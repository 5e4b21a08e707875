// The gain between the sample ranges 0 ... 235 and 0 ... 255.

#include "engines/common/plane.h"
#include "engines/superphoto/runtime/parallel.h"
#include "vxcam/superphoto_yuv.h"

namespace vxcam::superphoto {
namespace {

constexpr unsigned kLimitedWhite = 235;
// Rounded up from 35556.8, so that 235 reaches 255 in spite of the truncating shift; 35556 would
// give 254.
constexpr unsigned kFullGainQ15 = 35557;  // 255 / 235

// Samples above 235 would overflow the byte: 236 gives 256 before the limit.
uint8_t ToFull(uint8_t sample) { return uint8_t(std::min(sample * kFullGainQ15 >> 15, 255u)); }
// The largest product, 255 * 235 = 59925, fits 16 bits. Both directions truncate, so a round trip
// can lose levels: 128 becomes 117, then 126.
uint8_t ToLimited(uint8_t sample) { return uint8_t(uint16_t(sample * kLimitedWhite) / 255); }

template <uint8_t kScale(uint8_t)>
void Rescale(Plane plane, int threads) {
  if (!plane || IsEmpty(plane.bounds())) return;
  ForEachRange(plane.height, threads, [plane](Range rows) {
    for (int y = rows.first; y <= rows.last; ++y) {
      // Samples change in place, and only the first width bytes of a row, so padding up to the
      // stride is kept.
      for (uint8_t& sample : std::span(plane.Row(y), plane.width)) sample = kScale(sample);
    }
  });
}

}  // namespace
}  // namespace vxcam::superphoto

using namespace vxcam::superphoto;

void vdToFullRangeParallel(uint8_t* data, int width, int height, int stride, int threads) {
  Rescale<ToFull>({data, width, height, stride}, threads);
}

void vdToLimitedRangeParallel(uint8_t* data, int width, int height, int stride, int threads) {
  Rescale<ToLimited>({data, width, height, stride}, threads);
}

void vdToFullRange(uint8_t* data, int width, int height, int stride) {
  vdToFullRangeParallel(data, width, height, stride, 1);
}

void vdToLimitedRange(uint8_t* data, int width, int height, int stride) {
  vdToLimitedRangeParallel(data, width, height, stride, 1);
}
