// The border pass of the modes with tables: the plain mean of the reference, read where it lies,
// and of the frames that reach the pixel and are not rejected there at all.
#include "engines/superphoto/merge/kernels.h"
#include "engines/superphoto/merge/row_loop.h"
#include "engines/superphoto/sampling/sampling.h"

namespace vxcam::superphoto::inline merge {
namespace {

void AddCoveringFrame(const FrameRow<uint8_t>& from, RowSums<int32_t>& sums) {
  const ConstPlane frame = from.frame;
  for (int i = 0; i < from.width; ++i) {
    const SamplePoint at(from.track.x[i], from.track.y[i]);
    const bool covers = at.finite && frame.Contains(at.x, at.y) && at.x < frame.width - 1;
    const bool trusted = !from.weight_bytes || from.weight_bytes[i] == 0;
    if (!from.is_reference && !(covers && trusted)) continue;
    sums.weighted[0][i] += frame.ClampedAt(at.x, at.y);
    ++sums.totals[i];
  }
}

}  // namespace

// Sampling: the nearest pixels, the reference's at the output pixel itself.
// Steps: from half a pixel on, both coordinates adding the translation first; times the reciprocal.
// Weights: 1 for each frame that counts.
// Rounding: the table's index n * sum / count, or without a table sum / count; truncated.
void vdMergeBorderStrip(const WarpMergeJob& job, const Area& strip) {
  const Rule rule = {.stepping = {.offset = 0.5f, .shift = Stepping::kFirst},
                     .reference = ReferencePath::kUnwarped};
  MergeArea<int32_t>(job, strip, rule, &AddCoveringFrame);
}

}  // namespace vxcam::superphoto::inline merge
