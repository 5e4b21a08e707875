// The bilinear affine warp, a block of pixels at a time.
#include "engines/superphoto/warp/affine_warp.h"

#include "engines/superphoto/runtime/gray_image.h"
#include "engines/superphoto/sampling/area.h"
#include "engines/superphoto/sampling/sampling.h"
#include "engines/superphoto/warp/coverage.h"
#include "vxcam/superphoto_warp.h"

namespace vxcam::superphoto {
namespace {

// MixBlock and SampleInnerBlock work on exactly this many pixels, so a shorter rest of a span
// needs handling of its own in SampleSpan.
constexpr int kBlock = 32;

struct BlockPositions {
  double x[kBlock];
  double y[kBlock];
};

// The positions lie on a line, so its ends speak for all.
bool HasAllNeighbours(ConstPlane source, const BlockPositions& at) {
  // The sample to the right or below must exist as well: with an extent of 100, 98.9 reads 98 and
  // 99, while 99.0 would read 100. A NaN fails both comparisons and so counts as outside.
  const auto inside = [](double position, int extent) {
    return position >= 0 && position < extent - 1;
  };
  return inside(at.x[0], source.width) && inside(at.x[kBlock - 1], source.width) &&
         inside(at.y[0], source.height) && inside(at.y[kBlock - 1], source.height);
}

struct BlockFractions {
  float x[kBlock];
  float y[kBlock];
};

// `out` must not overlap the inputs, as __restrict promises. The inputs may overlap one another,
// and do when a block reads one run.
void MixBlock(const uint8_t* upper_left, const uint8_t* upper_right, const uint8_t* lower_left,
              const uint8_t* lower_right, const BlockFractions& fractions,
              uint8_t* __restrict out) {
  for (int i = 0; i < kBlock; ++i) {
    // A mix of four bytes lies within 0 ... 255, where the plain conversion is exact and keeps
    // this loop in vectors.
    out[i] = uint8_t(int(MixFour(upper_left[i], upper_right[i], lower_left[i], lower_right[i],
                                 fractions.x[i], fractions.y[i])));
  }
}

void SampleInnerBlock(ConstPlane source, const BlockPositions& at, uint8_t* out) {
  BlockFractions fractions;
  int offsets[kBlock];
  for (int i = 0; i < kBlock; ++i) {
    const int x = int(at.x[i]), y = int(at.y[i]);  // inside the source, so exact
    fractions.x[i] = float(at.x[i] - x);
    fractions.y[i] = float(at.y[i] - y);
    offsets[i] = y * source.stride + x;
  }

  // A handheld frame hardly turns or scales, so most blocks read one unbroken run of samples.
  int breaks = 0;
  // Offsets in an unbroken run all give offsets[0] once i is taken off: 500, 501, 502 leave no
  // bits, but 500, 501, 501 yields 499 for the last and sets some. The fractions may still differ
  // from pixel to pixel.
  for (int i = 0; i < kBlock; ++i) breaks |= (offsets[i] - i) ^ offsets[0];
  if (breaks == 0) {
    const uint8_t* upper = source.data + offsets[0];
    const uint8_t* lower = upper + source.stride;
    return MixBlock(upper, upper + 1, lower, lower + 1, fractions, out);
  }

  // Where the offsets skip, repeat or change row, the four neighbours are first gathered into
  // arrays, so that the same mixing loop serves both cases.
  uint8_t corners[4][kBlock];
  for (int i = 0; i < kBlock; ++i) {
    const uint8_t* upper = source.data + offsets[i];
    corners[0][i] = upper[0];
    corners[1][i] = upper[1];
    corners[2][i] = upper[source.stride];
    corners[3][i] = upper[source.stride + 1];
  }
  MixBlock(corners[0], corners[1], corners[2], corners[3], fractions, out);
}

void SampleSpan(ConstPlane source, SourceWalk walk, int count, uint8_t* out) {
  for (int done = 0; done < count; done += kBlock) {
    BlockPositions at;
    // The walk fills a whole block even when fewer pixels are wanted. The surplus positions take
    // part in the neighbour test, since SampleInnerBlock reads the source for them too.
    for (int i = 0; i < kBlock; ++i, walk.Advance()) {
      at.x[i] = walk.x;
      at.y[i] = walk.y;
    }
    const int wanted = std::min(count - done, kBlock);
    if (!HasAllNeighbours(source, at)) {
      // The slower path near the borders, one pixel at a time, where the sampler handles missing
      // neighbours.
      for (int i = 0; i < wanted; ++i) out[done + i] = SampleBilinear(source, {at.x[i], at.y[i]});
    } else {
      // A full block written straight to `out` would run past the span, perhaps into a rectangle
      // that another call is filling. Of 70 pixels, two blocks go out directly and the last 6 pass
      // through here.
      uint8_t tail[kBlock];
      SampleInnerBlock(source, at, wanted == kBlock ? out + done : tail);
      if (wanted < kBlock) std::copy_n(tail, wanted, out + done);
    }
  }
}

}  // namespace

int vdWarpAffineGray(ConstPlane source, Plane destination, Plane mask, const Transform& to_source,
                     const Transform& to_destination, const _VDRect* rect) {
  // Checked before any row is written, so a mismatch leaves both planes as they were.
  if (mask && mask.bounds() != destination.bounds()) return -1;
  const AffineWarp warp = {to_source,
                           to_destination,
                           source.bounds(),
                           destination.bounds(),
                           ClippedArea(rect, destination.width, destination.height),
                           TrimOnce};
  return warp.ForEachSpan([&](int y, Range span, SourceWalk walk) {
    SampleSpan(source, walk, span.size(), &destination.At(span.first, y));
    // The mask is cleared over exactly the pixels just sampled, so what stays set marks those the
    // frame did not reach.
    if (mask) std::fill_n(&mask.At(span.first, y), span.size(), 0);
  });
}

}  // namespace vxcam::superphoto

using namespace vxcam;
using namespace vxcam::superphoto;

int vdWarpAffineGray(const _VDGrayImage* source, _VDGrayImage* destination, _VDGrayImage* mask,
                     const float toSource[6], const float toDestination[6], const _VDRect* rect) {
  return vdWarpAffineGray(ViewOf(source), ViewOf(destination), ViewOf(mask), AffineOf(toSource),
                          AffineOf(toDestination), rect);
}
