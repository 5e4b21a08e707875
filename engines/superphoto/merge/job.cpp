// The checks that let the kernels trust a job.
#include "engines/superphoto/merge/job.h"

#include "engines/superphoto/runtime/log.h"

namespace vxcam::superphoto::inline merge {
namespace {

// Up to here single precision tells the pixels apart.
constexpr int kMaxSide = 1 << 20;

template <typename Sample>
bool IsUsable(PlaneView<Sample> plane) {
  // The product is taken in 64 bits because stride and height can each fit an int while their
  // product does not; a negative stride counts by its size.
  return plane && plane.width >= 1 && plane.width <= kMaxSide && plane.height >= 1 &&
         plane.height <= kMaxSide && std::abs(int64_t{plane.stride}) * plane.height <= INT32_MAX;
}

template <typename Sample>
bool AreAlike(std::span<const PlaneView<Sample>> planes) {
  // An empty list passes without touching planes[0], which is how a job without weight images gets
  // through.
  return std::ranges::all_of(planes, [&](PlaneView<Sample> plane) {
    return IsUsable(plane) && plane.width == planes[0].width && plane.height == planes[0].height;
  });
}

}  // namespace

template <typename Sample>
bool WarpMergeJobOf<Sample>::Prepare(int weighted_frames) {
  // `unweighted` is settled before the trim, so images cut down to none still count as given.
  const int frames = frame_count();
  unweighted = weights.empty();
  const bool has_weights = unweighted || int(weights.size()) >= weighted_frames;
  // With no frames the trim is skipped, since a count derived from them might be negative.
  if (frames >= 1 && has_weights && !unweighted) weights = weights.first(weighted_frames);

  // Four frames can reach index 1020, so 1021 table entries pass and 1020 do not.
  const bool sound = frames >= 1 && frames <= kMaxMergeFrames && AreAlike(planes.frames) &&
                     IsUsable(planes.output) && has_weights && AreAlike(weights) &&
                     int(forward_grids.size()) >= frames &&
                     (table.empty() || int(table.size()) > 255 * frames);
  if (!sound) VX_LOGE("Merge refused: its planes, weights, grids or table do not fit together");
  return sound;
}

template struct WarpMergeJobOf<uint8_t>;
template struct WarpMergeJobOf<uint16_t>;

}  // namespace vxcam::superphoto::inline merge
