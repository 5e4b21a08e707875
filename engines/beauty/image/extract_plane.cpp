/*
 * Copies one component of an image into a plane by picking samples at whole-pixel steps, without
 * averaging. FbExtractPlane checks the arguments and derives the steps, SampleChannel shares the
 * output rows among jobs, and SampleRow fills one row. Positions stay in image pixels until they
 * are shifted to the channel's own resolution, so luma and subsampled chroma take the same path.
 */
#include "engines/beauty/image/extract_plane.h"

#include "engines/beauty/image/box_filter.h"
#include "engines/beauty/image/jobs.h"

namespace vxcam::beauty {
namespace {

constexpr uint8_t kNeutralChroma = 128;
constexpr int kSamplesPerJob = 1 << 14;

// `out` must not overlap the channel's samples, as __restrict promises.
void SampleRow(Channel channel, int row, int first_x, int step_x, uint8_t* __restrict out,
               int count) {
  const uint8_t* samples = channel.Row(row);
  const int first = first_x >> channel.shift_x;
  // Here neighbouring outputs are neighbouring samples and none needs clamping. With shift_x 1,
  // step 2 and first_x 6, the columns are 3, 4, 5 and so on.
  if (step_x == 1 << channel.shift_x && first + count <= channel.width) {
    samples += first * channel.step;
    for (int j = 0; j < count; ++j) out[j] = samples[j * channel.step];
    return;
  }
  for (int j = 0; j < count; ++j) {
    const int column = std::min((first_x + j * step_x) >> channel.shift_x, channel.width - 1);
    out[j] = samples[column * channel.step];
  }
}

}  // namespace

void SampleChannel(Channel channel, FbPoint origin, int step_x, int step_y, Plane out) {
  FbRunRowJobs(out.height, RowsPerJob(out.width, kSamplesPerJob), [&](int first, int end, int) {
    for (int i = first; i < end; ++i) {
      const int row = std::min((origin.y + i * step_y) >> channel.shift_y, channel.height - 1);
      SampleRow(channel, row, origin.x, step_x, out.Row(i), out.width);
    }
  });
}

FbStatus FbExtractPlane(const FbImage& image, Component component, FbRect rect, Plane out) {
  if (!IsSampledFormat(image.format)) return kFbUnsupported;
  if (!FbImageIsValid(&image) || !FbRectInside(rect, image.width, image.height) ||
      IsEmpty(out.bounds())) {
    return kFbBadArgument;
  }
  if (const Channel channel = ComponentOf(image, component)) {
    // Truncated steps leave a margin unread: 100 columns into 30 gives step 3, and the last column
    // read is 87.
    SampleChannel(channel, {rect.x, rect.y}, rect.width / out.width, rect.height / out.height, out);
  } else {
    FillPlane(out, kNeutralChroma);
  }
  return kFbOk;
}

FbStatus FbPlaneBoxFiltered(FbHeap* heap, const FbImage& image, Component component, int width,
                            int height, FbRect rect, int side, OwnedPlane* out) {
  if (width < 1 || height < 1) return kFbBadArgument;
  // Work goes into a local plane, so an early return frees it and leaves `out` alone.
  OwnedPlane plane = OwnedPlane::Allocate(heap, width, height);
  if (!plane) return kFbNoMemory;
  if (FbStatus status = FbExtractPlane(image, component, rect, plane.view())) return status;
  if (FbStatus status = FbBoxFilter(heap, plane.view(), side)) return status;
  *out = std::move(plane);
  return kFbOk;
}

}  // namespace vxcam::beauty
