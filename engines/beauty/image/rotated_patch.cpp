#include "engines/beauty/image/rotated_patch.h"

#include "engines/beauty/image/jobs.h"
#include "engines/common/trigonometry.h"

namespace vxcam::beauty {
namespace {

constexpr int kSamplesPerJob = 1 << 14;

}  // namespace

FbStatus FbSampleRotatedPlane(Component component, FbHeap* heap, const FbImage& image,
                              PatchGrid grid, OwnedPlane* out) {
  if (!IsSampledFormat(image.format)) return kFbUnsupported;
  if (!FbImageIsValid(&image) || grid.width < 1 || grid.height < 1 || grid.step < 1) {
    return kFbBadArgument;
  }
  const Channel channel = ComponentOf(image, component);
  if (!channel) return kFbUnsupported;
  const uint8_t background = image.format == kFbFormatGray ? 0 : 128;
  OwnedPlane patch = OwnedPlane::Filled(heap, grid.width, grid.height, background);
  if (!patch) return kFbNoMemory;

  const auto [cos, sin] = Rotation::Counterclockwise(grid.angle);
  const int last_x = (image.width - 1) / grid.step;
  const int last_y = (image.height - 1) / grid.step;
  FbRunRowJobs(grid.height, RowsPerJob(grid.width, kSamplesPerJob), [&](int first, int end, int) {
    for (int i = first; i < end; ++i) {
      uint8_t* row = patch.view().Row(i);
      const int64_t v = i - grid.height / 2;
      for (int j = 0; j < grid.width; ++j) {
        const int64_t u = j - grid.width / 2;
        const int64_t x = grid.centre.x + RoundShiftAway(u * cos + v * sin, 16);
        const int64_t y = grid.centre.y + RoundShiftAway(v * cos - u * sin, 16);
        if (x < 0 || x > last_x || y < 0 || y > last_y) continue;
        row[j] = NearestSample(channel, int(x) * grid.step, int(y) * grid.step);
      }
    }
  });
  *out = std::move(patch);
  return kFbOk;
}

FbStatus FbSampleRotatedLumaChroma(FbHeap* heap, const FbImage& image, PatchGrid grid,
                                   OwnedPlane* luma, OwnedPlane* cr) {
  if (!FbImageIsValid(&image) || !LumaPlane(image).Contains(grid.centre.x, grid.centre.y)) {
    return kFbNothingDone;
  }
  if (FbStatus status = FbSampleRotatedPlane(Component::kY, heap, image, grid, luma)) return status;
  return FbSampleRotatedPlane(Component::kCr, heap, image, grid, cr);
}

}  // namespace vxcam::beauty
