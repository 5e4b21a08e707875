// Finds and words the first position of a job that lies outside its frame.
#include "engines/superphoto/merge/range_report.h"

#include <cstdio>

#include "engines/common/numeric.h"
#include "engines/superphoto/runtime/debug.h"
#include "engines/superphoto/runtime/gray_image.h"
#include "engines/superphoto/runtime/log.h"
#include "platform/device_path.h"

namespace vxcam::superphoto::inline merge {
namespace {

struct Finding {
  // Truncation turns a y of -0.7 into 0, so a warped frame is also tested on the raw value, with
  // -0.5 and above let pass. Its last row counts as stray too, because the row below is then
  // missing.
  Finding(const FrameRow<uint8_t>& from, int i)
      : x(SaturateCast(from.track.x[i])),
        y(SaturateCast(from.track.y[i])),
        upper_index(int64_t{y} * from.frame.width + x),
        lower_index(upper_index + from.frame.width),
        frame_size(int64_t{from.frame.width} * from.frame.height),
        stray(x < 0 || y < 0 ||
              (!from.is_reference && (from.track.y[i] < -0.5f || y >= from.frame.height - 1))) {}

  // In a 640 x 480 frame, x = 5 on row 479 gives a lower index of 307205, past the 307200 pixels.
  // This holds for the reference as well.
  bool past_end() const { return lower_index >= frame_size; }

  // Members are initialised in this order and the indices are computed from those above them, so
  // the order must stay.
  int x;
  int y;
  long long upper_index;
  long long lower_index;
  long long frame_size;
  bool stray;
};

void LogFinding(const Finding& at, const Area& area, const FrameRow<uint8_t>& from,
                const Transform& h) {
  if (at.stray && from.is_reference) {
    VX_LOGI("S: reference out of range: srcY = %d, srcX = %d", at.y, at.x);
  } else if (at.stray) {
    VX_LOGI("[i=%d]: ymin = %d, ymax = %d, xmin = %d, xmax = %d, H=%f %f %f\n%f %f %f\n%f %f %f\n",
            from.index, area.rows.span.first, area.rows.span.last, area.columns.span.first,
            area.columns.span.last, h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7], h[8]);
    VX_LOGI("S: frame out of range: srcY = %d, srcX = %d", at.y, at.x);
  }
  if (!at.past_end()) return;
  if (!from.is_reference) VX_LOGI("[i=%d]", from.index);
  VX_LOGI(
      "S: !!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n\n"
      "i1 = %lld, i3 = %lld, cols * rows = %lld\n",
      at.upper_index, at.lower_index, at.frame_size);
}

}  // namespace

// Has to see the track before a sampler does, since Clamp moves outside positions onto the edge
// and would hide them.
void RangeReport::Check(const WarpMergeJob& job, const Area& area, const FrameRow<uint8_t>& from) {
  // A line that leaves the frame does so at one of its ends.
  for (const int end : {0, from.track.count - 1}) {
    const Finding finding(from, end);
    // The plain read spares later findings the exchange. Of threads that arrive together, only the
    // one whose exchange returns false goes on to log.
    if (!(finding.stray || finding.past_end()) || made_ || made_.exchange(true)) continue;
    LogFinding(finding, area, from, job.forward_grids[from.index][area.cell]);
    if (DebugFilesWanted()) dumppaaFramet(job.planes.frames);
  }
}

void dumppaaFramet(std::span<const ConstPlane> frames) {
  static std::atomic<int> calls = 0;
  const int call = calls++;
  for (int i = 0; i < int(frames.size()); ++i) {
    // _VDGrayImage is given no stride, so the rows are first copied together. The copy must
    // outlive the save, as `image` only points into it.
    const OwnedPlane unpadded = OwnedPlane::CopyOf(SystemHeap(), frames[i]);
    const _VDGrayImage image = {frames[i].width, frames[i].height, unpadded.view().data};
    char path[80];
    std::snprintf(path, sizeof path, "/data/input_%d_%d_%dx%d.dat", call, i, image.width,
                  image.height);
    vdSaveGrayImage(DevicePath(path).c_str(), &image);
  }
}

}  // namespace vxcam::superphoto::inline merge
