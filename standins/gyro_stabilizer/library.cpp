// Stands in for the gyro stabiliser: it moves a frame's centre to its top left, in place.
//
// The video's size is taken from the tuning file's name, and the frame's width, height, stride and
// scanlines from the first words of the host's record. Without them the pixels stay as they are.
#include <atomic>
#include <cstring>

#include "modules/eis/stabilizer_library.h"
#include "standins/pixels.h"
#include "standins/report.h"

using namespace vxcam::standin;

namespace {

std::atomic<int> g_video_height = 0;

void Crop(const eis_host_frame_t& frame) {
  const int height = g_video_height, width = height * 16 / 9;
  const auto [columns, rows, stride, scanlines, unused] = frame.host_head;
  if (!frame.pixels || int(columns) < width || int(rows) < height || stride < columns ||
      scanlines < rows)
    return;
  for (int i : {0, 1}) {
    const vxcam::Plane plane(frame.pixels + i * stride * scanlines, columns, rows >> i, stride);
    ShowCentre(plane, width, height >> i, plane.Crop({0, 0, width, height >> i}), 1 + i);
  }
}

}  // namespace

void VStabInitialize(int, const char* tuning_file) {
  Report("initialize %s", std::strstr(tuning_file, "/system/etc/"));
  g_video_height = std::strstr(tuning_file, "_720p_")    ? 720
                   : std::strstr(tuning_file, "_1080p_") ? 1080
                                                         : 2160;
}

void VStabProcessFrame(int, uint32_t frame_word, void*, eis_host_frame_t* frame, uint32_t seconds,
                       uint32_t nanoseconds, uint32_t value_a, uint32_t value_b,
                       eis_host_frame_t** output, uint32_t output_time[2]) {
  *output = Report("frame %d values %d %d", frame_word, value_a, value_b) ? nullptr : frame;
  if (*output) Crop(*frame);
  output_time[0] = seconds;
  output_time[1] = nanoseconds;
}

void VStabProcessGyro(int, uintptr_t first, uintptr_t second, uintptr_t third) {
  Report("gyro %d %d %d", int(first), int(second), int(third));
}

void VStabDeinitialize(int) { Report("deinitialize"); }
