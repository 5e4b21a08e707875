// The upkeep of the merge lists.
#include "engines/superphoto/core/burst.h"

#include <algorithm>

#include "engines/superphoto/runtime/gray_image.h"
#include "engines/superphoto/runtime/parallel.h"

namespace vxcam::superphoto {

// Sets up and maintains lists in which accepted frames come first and the reference follows at
// mergeCount. The constructor registers the burst with its engine and cuts one zeroed buffer into
// a weight image for each frame; on bad arguments it returns early, which leaves the object false.
// KeepIf and TransformMotions then edit the lists in place.
Burst::Burst(Engine& owner, std::span<const Slot> burst_frames, int reference_index)
    : engine(owner), frames(burst_frames), refIndex(reference_index) {
  const int count = int(frames.size());
  if (count > kMaxBurstFrames || refIndex < 0 || refIndex >= count) return;
  validRect = {0, 0, reference().y.width - 1, reference().y.height - 1};
  vdSetIdentityGrids(forwardGrids[0], inverseGrids[0]);

  engine.burst = this;

  const Size size = WeightImageSize(engine);
  // Zeroed in bands: the job's first touch of these pages, which would take the caller alone a
  // page fault at a time.
  weight_pixels_ = NewArray<uint8_t>(count * size.area());
  if (weight_pixels_) {
    ForEachRange(weight_pixels_.size(), engine.threads(), [&](Range bytes) {
      std::fill_n(weight_pixels_.data() + bytes.first, bytes.size(), uint8_t{0});
    });
  }
  for (int i = 0; weight_pixels_ && i < count; ++i) {
    weightImages[i] = PlaneAt(weight_pixels_.data() + i * size.area(), size);
  }
}

void Burst::MovePosition(int from, int to) {
  mergeFrames[to] = mergeFrames[from];
  frameSlots[to] = frameSlots[from];
  inverseGrids[to] = inverseGrids[from];
  forwardGrids[to] = forwardGrids[from];
  ghostScores[to] = ghostScores[from];
  sameCameraFlags[to] = sameCameraFlags[from];
  // Swapped, since these are views into one buffer: a plain copy would leave two positions sharing
  // an image.
  std::swap(weightImages[to], weightImages[from]);
}

void Burst::KeepIf(FunctionRef<bool(int)> keep) {
  int kept = 0;
  for (int position = 0; position < mergeCount; ++position) {
    if (keep(position)) MovePosition(position, kept++);
  }
  // The reference closes up last, while mergeCount still tells where it stands. Refusing position
  // 1 of 4 moves 2 to 1, 3 to 2 and the reference from 4 to 3.
  MovePosition(mergeCount, kept);
  mergeCount = kept;
}

void Burst::TransformMotions(FunctionRef<MotionPair(const MotionPair&)> change) {
  for (int position = 0; position < positions(); ++position) {
    const CellMotions cells{{}, inverseGrids[position], forwardGrids[position]};
    for (int cell = 0; cell < kGridCells; ++cell) {
      // `change` receives the old pair, inverse first, and its result replaces both directions
      // together.
      cells.Set(cell, change({cells.inverse[cell], cells.forward[cell]}));
    }
  }
}

}  // namespace vxcam::superphoto
