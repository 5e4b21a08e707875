// What a warp-and-merge job is given.
#pragma once

#include <cstdint>
#include <span>

#include "engines/common/plane.h"
#include "engines/superphoto/runtime/rejection.h"
#include "engines/superphoto/runtime/transform.h"
#include "vxcam/superphoto_image.h"

namespace vxcam::superphoto::inline merge {

// Frames of one size, the reference last, and the plane that they are merged into.
template <typename Sample>
struct PlaneListOf {
  explicit operator bool() const { return !frames.empty(); }

  std::span<const PlaneView<const Sample>> frames;
  PlaneView<Sample> output;
};
using PlaneList = PlaneListOf<uint8_t>;

// Images of one size, usually smaller than the frames, in the frames' order. A byte is a rejection
// level: there the frame weighs KeptWeight(level), kFullWeight less the level, so that the full
// weight is the level that leaves a frame out. The reference always has the full weight and needs
// no image. MergeMode::kFrameCount alone reads them otherwise: there a byte is the weight itself,
// and the reference has an image too. Without images nothing is rejected.
using WeightImages = std::span<const ConstPlane>;
inline constexpr int kFullWeight = kFullRejection;

// One grid for each frame, the reference included.
using TransformGrids = std::span<const TransformGrid>;

// Maps n times the mean of n frames to the output byte: 255 n + 1 entries. Empty for the mean.
using MergeTable = std::span<const uint8_t>;

enum class CellGrid {
  kFixedReference = -1,  // the cells cover the output; the reference is read where it lies
  kClipped = 0,          // likewise inside the rectangle; a border pass merges the rest
  kWhole = 1,            // the cells cover the output and the reference is warped too
};

// Up to here every sum fits 32 bits.
inline constexpr int kMaxMergeFrames = 1024;

// Longer bursts take slower kernels, or have none.
inline constexpr int kMaxShortBurst = 10;

// The merge of one plane list. Its tasks share it.
template <typename Sample>
struct WarpMergeJobOf {
  int frame_count() const { return int(planes.frames.size()); }

  // Keeps the weight images of the first `weighted_frames` only. False, with a line in the log,
  // when the pieces do not fit together. Kernels take prepared jobs, and check nothing.
  [[nodiscard]] bool Prepare(int weighted_frames);

  PlaneListOf<Sample> planes;
  WeightImages weights;
  TransformGrids inverse_grids;
  TransformGrids forward_grids;  // the ones that are sampled through
  _VDRect rect = {};             // read with CellGrid::kClipped only
  MergeTable table;
  CellGrid cell_grid = CellGrid::kWhole;
  bool upscale = false;
  bool paired = false;  // one of two lists, as U and V are; several kernels round those otherwise
  bool unweighted = true;  // given no weight images; set by Prepare
};
using WarpMergeJob = WarpMergeJobOf<uint8_t>;

}  // namespace vxcam::superphoto::inline merge
