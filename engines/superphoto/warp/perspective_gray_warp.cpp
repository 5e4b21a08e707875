// The perspective warp of gray images of bytes or of 32-bit values, bilinear, and 0 where a
// position leaves the source. Every pixel is written.
#include "engines/superphoto/runtime/gray_image.h"
#include "engines/superphoto/sampling/sampling.h"
#include "engines/superphoto/warp/coverage.h"
#include "vxcam/superphoto_warp.h"

using namespace vxcam;
using namespace vxcam::superphoto;

namespace {

// The first six values of m make the numerators, while m[6] and m[7] weigh x and y in the divisor,
// whose constant term is fixed at 1.
template <typename T>
void WarpPerspective(PlaneView<const T> source, PlaneView<T> destination, const float* m) {
  const Transform numerators = AffineOf(m);
  for (int y = 0; y < destination.height; ++y) {
    const SourceLine line(numerators, y);
    // The part of the divisor that x does not change, worked out once a row.
    const float row_depth = 1 + float(y) * m[7];
    for (int x = 0; x < destination.width; ++x) {
      // With m[6] = 0.5 and m[7] = 0, column 2 has depth 2, so numerators of (6, 4) sample the
      // source at (3, 2). With both at 0 the depth stays 1 and the warp is affine.
      const float depth = row_depth + float(x) * m[6];
      const Position at = line.At(x);
      destination.At(x, y) = SampleBilinearOrZero(source, {at.x / depth, at.y / depth});
    }
  }
}

}  // namespace

int vdWarpPerspectiveGray(const _VDGrayImage* source, _VDGrayImage* destination,
                          const float toSource[8]) {
  WarpPerspective<uint8_t>(ViewOf(source), ViewOf(destination), toSource);
  return 0;
}

int vdWarpPerspectiveGray32(const _VDGrayImage* source, _VDGrayImage* destination,
                            const float toSource[8]) {
  WarpPerspective<int32_t>(ViewOf<int32_t>(source), ViewOf<int32_t>(destination), toSource);
  return 0;
}
