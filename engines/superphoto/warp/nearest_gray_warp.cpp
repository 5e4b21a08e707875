// The affine warp of a gray image to the nearest samples, in rows that threads share. A position
// outside the source takes its nearest edge, so every pixel is written.
#include "engines/common/numeric.h"
#include "engines/superphoto/runtime/gray_image.h"
#include "engines/superphoto/warp/coverage.h"
#include "vxcam/superphoto_warp.h"

using namespace vxcam;
using namespace vxcam::superphoto;

namespace {

void WarpRowNearest(ConstPlane source, SourceLine line, int width, uint8_t* out) {
  const Position start = line.At(0), end = line.At(width);
  const double per_pixel = 1.0 / width;
  const Position step = {float((end.x - start.x) * per_pixel),
                         float((end.y - start.y) * per_pixel)};
  Position at = {start.x + 0.5f, start.y + 0.5f};
  for (int x = 0; x < width; ++x, at.x += step.x, at.y += step.y) {
    out[x] = source.ClampedAt(SaturateCast(at.x), SaturateCast(at.y));
  }
}

}  // namespace

int vdWarpAffineNearestGray(const _VDGrayImage* source, _VDGrayImage* destination,
                            const float toSource[6], int threads) {
  const Plane from = ViewOf(source), to = ViewOf(destination);
  if (IsEmpty(from.bounds()) || IsEmpty(to.bounds())) return 0;
  ForEachRange(to.height, threads, [&](Range rows) {
    for (int y = rows.first; y <= rows.last; ++y) {
      WarpRowNearest(from, SourceLine(AffineOf(toSource), y), to.width, to.Row(y));
    }
  });
  return 0;
}
