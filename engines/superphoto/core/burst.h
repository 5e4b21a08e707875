// The state of one run: which frames merge, how they have moved, and how far each is trusted.
#pragma once

#include "engines/common/function_ref.h"
#include "engines/superphoto/core/engine.h"
#include "engines/superphoto/merge/job.h"
#include "engines/superphoto/registration/stereo.h"

namespace vxcam::superphoto {

inline constexpr int kMaxBurstFrames = 32;

template <typename T>
using ByPosition = std::array<T, kMaxBurstFrames>;

inline void vdSetIdentityGrids(TransformGrid& forward, TransformGrid& inverse) {
  forward = inverse = UniformGrid(Transform::Identity());
}

// Each list is indexed by merge position: the accepted frames stand at 0 ... mergeCount - 1, in the
// order of the burst, and the reference at mergeCount.
class Burst {
 public:
  // It starts with the reference alone, valid all over. Test it: there may be no memory, too many
  // frames or no such reference.
  Burst(Engine& owner, std::span<const Slot> burst_frames, int reference_index);
  Burst(const Burst&) = delete;
  ~Burst() { engine.burst = nullptr; }
  explicit operator bool() const { return bool(weight_pixels_); }

  const Frame& reference() const { return frames[refIndex]; }
  const Frame& FrameAt(int position) const {
    return frames[position < mergeCount ? mergeFrames[position] : refIndex];
  }
  int positions() const { return mergeCount + 1; }

  // Closes the gaps that the refused positions leave.
  void KeepIf(FunctionRef<bool(int position)> keep);

  // Changes every motion, the reference's too.
  void TransformMotions(FunctionRef<MotionPair(const MotionPair&)> change);

  Engine& engine;
  const std::span<const Slot> frames;
  int refIndex;
  int mergeCount = 0;
  _VDRect validRect = {};  // of the reference: what every accepted frame covers
  float workScale = 1;     // of the output that the grids lead to, against the reference

  ByPosition<int> mergeFrames = {};  // indices into `frames`
  ByPosition<CellErrors> frameSlots = {};
  ByPosition<TransformGrid> inverseGrids = {};
  ByPosition<TransformGrid> forwardGrids = {};
  ByPosition<float> ghostScores = {};

  // A small copy of the frame aligned to the reference, and from vdGetGhostLevel on its ghost mask.
  ByPosition<Plane> weightImages;

  // Set when two cameras have been registered.
  ByPosition<int> sameCameraFlags = {};
  StereoBurst stereo;

 private:
  void MovePosition(int from, int to);

  HeapArray<uint8_t> weight_pixels_;
};

// One plane of the frame at each position, and their weights, as the merge kernels take them.
template <typename Sample>
class MergeList {
 public:
  MergeList(const Burst& burst, PlaneView<Sample> Frame::*plane, const Frame& destination)
      : count_(burst.positions()), destination_(destination.*plane) {
    for (int i = 0; i < burst.positions(); ++i) {
      planes_[i] = burst.FrameAt(i).*plane;
      weights_[i] = burst.weightImages[i];
    }
  }

  PlaneListOf<Sample> planes() const { return {{planes_.data(), count_}, destination_}; }
  WeightImages weights() const { return {weights_.data(), count_}; }

 private:
  size_t count_;
  ByPosition<PlaneView<const Sample>> planes_;
  ByPosition<ConstPlane> weights_;
  PlaneView<Sample> destination_;
};

}  // namespace vxcam::superphoto
