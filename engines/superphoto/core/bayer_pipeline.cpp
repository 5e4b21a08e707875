// The raw pipeline. Motion and ghosts are found on small gray copies of the mosaics.
#include "engines/superphoto/core/bayer_pipeline.h"

#include "engines/superphoto/bayer/small_luma.h"
#include "engines/superphoto/core/bayer_finish.h"
#include "engines/superphoto/core/framing.h"
#include "engines/superphoto/core/ghosts.h"
#include "engines/superphoto/core/motion.h"
#include "engines/superphoto/merge/bayer_merge.h"
#include "engines/superphoto/runtime/parallel.h"

namespace vxcam::superphoto {
namespace {

// Room for the interpolation, and for the rounding of a rectangle that was found at a quarter size.
constexpr int kBorder = 5;

bool MakeSmallLumas(std::span<Slot> frames, int reference, int threads) {
  // Measured once, before the parallel part, and then only read by the threads.
  const Levels levels = vdGetBayerMinAndMax(frames[reference].mosaic);
  // Each range covers its own frames, so the threads write to separate slots. One failure makes
  // the whole call fail.
  return TryForEachRange(int(frames.size()), threads, [&](Range range) {
    return std::ranges::all_of(frames.subspan(range.first, range.size()), [&](Slot& frame) {
      const Size size = SizeOf(frame.mosaic) / kMosaicPerLuma;
      // `copy` owns the pixels and `y` is a view of them, so the array must live as long as the
      // small image is used.
      frame.copy = NewArray<uint8_t>(size.area());
      frame.y = PlaneAt(frame.copy.data(), size);
      return frame.copy && vdBayerToSmallY(frame.mosaic, frame.y, levels);
    });
  });
}

void FramePicture(Burst& burst, Size output) {
  const Size frame = SizeOf(burst.reference().mosaic);
  _VDRect& rect = burst.validRect;
  // Brings the motions and the valid rectangle from the small images to mosaic size. It must come
  // before the border is taken off, which is counted in mosaic pixels.
  vdScaleTransformGridsBy4(burst.inverseGrids, burst.forwardGrids, burst.mergeCount, rect);
  // A side from 4 to 1915 shrinks to 9 to 1910.
  rect = {rect.x0 + kBorder, rect.y0 + kBorder, rect.x1 - kBorder, rect.y1 - kBorder};
  CropToZoom(burst);
  FrameValidArea(burst, frame);
  vdBuildReferenceWeightImage(burst);
  ScaleOutput(burst, frame, output);
}

void Merge(const Burst& burst, Mosaic output) {
  const Mosaic reference = burst.reference().mosaic;
  // With no accepted frame, no crop and equal sizes, there is nothing to blend or resample.
  if (burst.mergeCount == 0 && !burst.engine.setup.crop() && SizeOf(reference) == SizeOf(output))
    return CopyPlane(reference, output);
  const MergeList list(burst, &Frame::mosaic, {.mosaic = output});
  warpAllAndMapRawBayer(list.planes(), list.weights(), burst.forwardGrids, burst.engine.threads(),
                        true);
}

}  // namespace

bool StackMosaics(Engine& engine, int count, int reference, Mosaic output) {
  // The output must have even sides, so that it consists of whole 2 x 2 quads.
  if (!engine.setup.bayer() || reference < 0 || reference >= count || count > engine.addedFrames ||
      !output || IsEmpty(output.bounds()) || output.width % 2 || output.height % 2)
    return false;
  // The frames are read while the output is written.
  const std::span<const uint8_t> written(reinterpret_cast<const uint8_t*>(output.data),
                                         2 * size_t(SizeOf(output).area()));
  // Tests all of the engine's frames, including those outside `count`.
  if (std::ranges::any_of(engine.frames(),
                          [&](const Slot& s) { return Overlap(s.given, written); }))
    return false;
  const int stacked = std::min(count, kMaxShortBurst);
  // Centres the window on the reference, then pushes it back inside the burst. With 10 frames, 6
  // of them stacked and reference 8, it starts at 4 instead of 5, and the reference has index 4
  // within it.
  const int first = std::clamp(reference - stacked / 2, 0, count - stacked);
  const std::span frames = engine.frames().subspan(first, stacked);

  const ScopedThreadPool pool(engine.threads());
  // Must precede the Burst, whose constructor takes its valid rectangle from the reference's small
  // image.
  if (!MakeSmallLumas(frames, reference - first, engine.threads())) return false;
  Burst burst(engine, frames, reference - first);
  if (!burst || !RegisterToReference(burst)) return false;
  engine.findings.mergeCount = burst.mergeCount;
  vdGetGhostLevel(burst);
  FramePicture(burst, SizeOf(output));
  Merge(burst, output);
  // Position mergeCount is the reference's. `output` has been written by now, even if finishing
  // fails.
  return FinishMosaic(engine, output, burst.weightImages[burst.mergeCount]);
}

}  // namespace vxcam::superphoto
