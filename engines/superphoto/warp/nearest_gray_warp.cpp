// The affine warp of a gray image to the nearest samples, in rows that threads share. A position
// outside the source takes its nearest edge, so every pixel is written.
#include "engines/common/numeric.h"
#include "engines/superphoto/runtime/gray_image.h"
#include "engines/superphoto/sampling/row_stepper.h"
#include "engines/superphoto/warp/coverage.h"
#include "vxcam/superphoto_warp.h"

using namespace vxcam;
using namespace vxcam::superphoto;

namespace {

// A row is stepped as the merge's border strip and its merge by phase step theirs: from half a
// pixel on, both coordinates adding the translation first, by the double reciprocal of the columns
// between the ends, in single precision. The merge's ends are its area's first and last columns;
// here they are the row's start and the column beyond its end.
constexpr Stepping kNearestSteps = {.offset = 0.5f, .shift = Stepping::kFirst};

void WarpRowNearest(ConstPlane source, const Transform& to_source, int y, int width, uint8_t* out) {
  const Line line = LineOf(to_source, {0, width}, y, 1, kNearestSteps);
  Track track;
  for (int x = 0; x < width; x += kStripWidth) {
    track.Trace(line, {x, x, std::min(kStripWidth, width - x), 1});
    for (int i = 0; i < track.count; ++i)
      out[x + i] = source.ClampedAt(SaturateCast(track.x[i]), SaturateCast(track.y[i]));
  }
}

}  // namespace

int vdWarpAffineNearestGray(const _VDGrayImage* source, _VDGrayImage* destination,
                            const float toSource[6], int threads) {
  const Plane from = ViewOf(source), to = ViewOf(destination);
  if (IsEmpty(from.bounds()) || IsEmpty(to.bounds())) return 0;
  ForEachRange(to.height, threads, [&](Range rows) {
    for (int y = rows.first; y <= rows.last; ++y)
      WarpRowNearest(from, AffineOf(toSource), y, to.width, to.Row(y));
  });
  return 0;
}
