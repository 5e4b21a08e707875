// The affine warps that follow the coverage span with a rule of their own for each pixel.
#include "engines/superphoto/runtime/gray_image.h"
#include "engines/superphoto/runtime/rejection.h"
#include "engines/superphoto/sampling/area.h"
#include "engines/superphoto/sampling/sampling.h"
#include "engines/superphoto/warp/coverage.h"
#include "vxcam/superphoto_warp.h"

using namespace vxcam;
using namespace vxcam::superphoto;

namespace {

// The destination's bounds serve twice, as the warp's destination and as the limit for `rect`, so
// an area never reaches outside the plane that is written.
AffineWarp WarpBetween(const _VDGrayImage* source, const _VDGrayImage* destination,
                       const float* to_source, const float* to_destination, const _VDRect* rect,
                       SpanTrim trim) {
  const FbRect bounds = ViewOf(destination).bounds();
  return {AffineOf(to_source),
          AffineOf(to_destination),
          ViewOf(source).bounds(),
          bounds,
          ClippedArea(rect, bounds.width, bounds.height),
          trim};
}

// write(x, y, source position)
template <typename Write>
int ForEachPixel(const AffineWarp& warp, Write write) {
  // The walk starts at the span's first pixel and must advance once for each x, even where `write`
  // leaves a pixel alone; otherwise the later source positions would lag behind.
  return warp.ForEachSpan([&](int y, Range span, SourceWalk walk) {
    for (int x = span.first; x <= span.last; ++x, walk.Advance()) write(x, y, walk);
  });
}

// A mask of another resolution, read at destination pixels.
class ScaledMask {
 public:
  // One factor, from the widths, serves both axes, so the mask is taken to have the destination's
  // proportions. A mask 100 wide for a destination 400 wide gives 0.25, and x = 10 reads column 2.
  // The lower limit of 1 avoids a division by zero.
  ScaledMask(ConstPlane mask, int destination_width)
      : mask_(mask), scale_(float(mask.width) / float(std::max(destination_width, 1))) {}

  int At(int x, int y) const {
    // An empty mask reads as level 0 throughout, which the masked warp below takes as leave to
    // write.
    if (IsEmpty(mask_.bounds())) return 0;
    return mask_.ClampedAt(SaturateCast(float(x) * scale_), SaturateCast(float(y) * scale_));
  }

 private:
  const ConstPlane mask_;
  const float scale_;
};

struct Contribution {
  int32_t value;
  int32_t weight;
};

// contribution(x, y, source position, nearest sample)
template <typename Rule>
int Accumulate(AffineWarp warp, ConstPlane source, PlaneView<int32_t> sums,
               PlaneView<int32_t> weights, Rule contribution) {
  // The area already lies within the sums; this keeps it within the weights too, should that plane
  // be smaller.
  warp.area = Intersect(warp.area, weights.bounds());
  return ForEachPixel(warp, [&](int x, int y, const SourceWalk& at) {
    const auto [value, weight] = contribution(x, y, at, SampleNearest(source, at.x, at.y));
    // Sums persist from call to call, so the caller has to clear both planes before the first
    // frame. An overflow wraps around instead of being undefined.
    sums.At(x, y) = WrapAdd(sums.At(x, y), value);
    weights.At(x, y) = WrapAdd(weights.At(x, y), weight);
  });
}

// 255 on a source pixel, 127 between four.
int Closeness(const SourceWalk& at) {
  // The distance to the nearest whole position, at most 0.5 on each axis. A sample 0.25 off in x
  // alone gives (1 - 0.0625) * 255, truncated to 239.
  const auto miss = [](double position) { return SaturateCast(position + 0.5) - position; };
  return SaturateCast((1 - (Square(miss(at.x)) + Square(miss(at.y)))) * 255);
}

}  // namespace

int vdWarpAffineGrayWhole(const _VDGrayImage* source, _VDGrayImage* destination,
                          const float toSource[6], const float toDestination[6]) {
  const ConstPlane from = ViewOf(source);
  const Plane to = ViewOf(destination);
  AffineWarp warp = WarpBetween(source, destination, toSource, toDestination, nullptr, TrimOnce);
  // The last row of the destination is left out whatever the transform, on top of what the trim
  // drops.
  --warp.area.height;
  return ForEachPixel(warp, [&](int x, int y, const SourceWalk& at) {
    // TrimOnce can leave a position without all of its neighbours, so the sampler has to cope with
    // those itself.
    to.At(x, y) = SampleBilinearOrZero(from, {at.x, at.y});
  });
}

int vdWarpAffineGrayNearestClipped(const _VDGrayImage* source, _VDGrayImage* destination,
                                   const float toSource[6], const float toDestination[6],
                                   const _VDRect* rect) {
  const Plane from = ViewOf(source), to = ViewOf(destination);
  return ForEachPixel(
      WarpBetween(source, destination, toSource, toDestination, rect, TrimOnce),
      [&](int x, int y, const SourceWalk& at) { to.At(x, y) = SampleNearest(from, at.x, at.y); });
}

int vdWarpAffineMaskedQ16(const _VDGrayImage* source, _VDGrayImage* destination,
                          const _VDGrayImage* mask, const float toSource[6],
                          const float toDestination[6], float, const _VDRect* rect) {
  const Plane from = ViewOf(source);
  const auto to = ViewOf<int32_t>(destination);
  const ScaledMask levels(ViewOf(mask), to.width);
  return ForEachPixel(
      WarpBetween(source, destination, toSource, toDestination, rect, TrimUntilInside),
      [&](int x, int y, const SourceWalk& at) {
        // Pixels with another mask level keep what they held. The destination is read as 32-bit
        // Q16, so a sample of 200 is stored as 200 * 65536 = 13107200.
        if (levels.At(x, y) == 0) to.At(x, y) = SampleNearest(from, at.x, at.y) * kOneQ16;
      });
}

int vdWarpAffineAccumulateWeighted(const _VDGrayImage* source, _VDGrayImage* sums,
                                   _VDGrayImage* weights, const _VDGrayImage* mask,
                                   const float toSource[6], const float toDestination[6],
                                   float gain, const _VDRect* rect) {
  // The mask's bytes are rejection levels, as the merge reads them: from the full one on, a sample
  // weighs nothing.
  const ScaledMask levels(ViewOf(mask), ViewOf(sums).width);
  return Accumulate(WarpBetween(source, sums, toSource, toDestination, rect, TrimUntilInside),
                    ViewOf(source), ViewOf<int32_t>(sums), ViewOf<int32_t>(weights),
                    [&](int x, int y, const SourceWalk& at, uint8_t sample) {
                      // The same weight goes into the value and the weights plane, so dividing the
                      // sums by the weights later gives the weighted mean times `gain`. A weight
                      // of 0 leaves the pixel unchanged in both planes.
                      const int weight = WrapMul(Closeness(at), KeptWeight(levels.At(x, y)));
                      return Contribution{SaturateCast(sample * gain * float(weight)), weight};
                    });
}

// Each frame counts fully wherever it has a sample, so sums over counts is the plain mean. The
// mask and the factor are accepted but not used.
int vdWarpAffineAccumulateCount(const _VDGrayImage* source, _VDGrayImage* sums,
                                _VDGrayImage* counts, const _VDGrayImage*, const float toSource[6],
                                const float toDestination[6], float, const _VDRect* rect) {
  return Accumulate(WarpBetween(source, sums, toSource, toDestination, rect, TrimUntilInside),
                    ViewOf(source), ViewOf<int32_t>(sums), ViewOf<int32_t>(counts),
                    [](int, int, const SourceWalk&, uint8_t sample) {
                      return Contribution{sample, 1};
                    });
}
