// Stands in for the motion-detection library: the result is 1 when the two frames differ on a grid
// of samples of either plane, else 0. It finds each plane at the offset that it was told from the
// frame's buffer, and reads no more of it than the size that it was told. Like the device's library
// it has no lock: it reports a call that comes while another is still in it.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>

#include "modules/motion_detection/motion_library.h"
#include "standins/report.h"

using vxcam::standin::Report;

namespace {

constexpr int kSide = 20;
constexpr int kStillDifference = 4;  // on average
constexpr std::chrono::microseconds kLinger{100};

using Grid = std::array<uint8_t, kSide * kSide>;

struct Detector {
  MD_frame_info planes[2];
  std::atomic<int> callers = 0;
  Grid grids[2][2];  // by frame, then by plane
};

// Lingers a little, so that a second caller would meet the first. It sleeps rather than yields,
// so that a call takes the same time however busy the machine: a yield hands the core to whatever
// else is runnable for a whole slice of its own, a sleep only for its length.
class InCall {
 public:
  explicit InCall(Detector& detector) : callers_(detector.callers) {
    if (callers_++ > 0) Report("overlapping call");
    std::this_thread::sleep_for(kLinger);
  }
  ~InCall() { --callers_; }

 private:
  std::atomic<int>& callers_;
};

void Sample(void* handle, int which, const void* buffer, const MD_3A_info& info) {
  Report("%s exposure %d %d %d gyro %g %g %g", which ? "current" : "previous", info.exposure[0],
         info.exposure[1], info.exposure[2], info.gyro[0], info.gyro[1], info.gyro[2]);
  auto& detector = *static_cast<Detector*>(handle);
  const InCall call(detector);
  if (!buffer) return;
  for (int p : {0, 1}) {
    const MD_frame_info& plane = detector.planes[p];
    if (plane.width == 0 || plane.height == 0) continue;
    for (uint32_t i = 0; i < kSide * kSide; ++i) {
      const uint32_t x = i % kSide * plane.width / kSide, y = i / kSide * plane.height / kSide;
      const uint32_t at = y * plane.stride + x;
      detector.grids[which][p][i] =
          at < plane.size ? static_cast<const uint8_t*>(buffer)[plane.offset + at] : 0;
    }
  }
}

bool Differ(const Grid& a, const Grid& b) {
  int difference = 0;
  for (int i = 0; i < kSide * kSide; ++i) difference += std::abs(a[i] - b[i]);
  return difference > kStillDifference * kSide * kSide;
}

}  // namespace

void* Motion_Detection_Init(MD_init_info* info) {
  if (Report("init %dx%d", info->width, info->height)) return nullptr;
  return new (std::nothrow) Detector{{info->planes[0], info->planes[1]}};
}

void Motion_Detection_Preprocess_Previous_Frame(void* handle, void* buffer, MD_3A_info* info) {
  Sample(handle, 0, buffer, *info);
}

void Motion_Detection_Preprocess_Current_Frame(void* handle, void* buffer, MD_3A_info* info) {
  Sample(handle, 1, buffer, *info);
}

int Motion_Detection_Process(void* handle, void*) {
  Report("process");
  auto& detector = *static_cast<Detector*>(handle);
  const InCall call(detector);
  const auto& [previous, current] = detector.grids;
  return Differ(previous[0], current[0]) || Differ(previous[1], current[1]);
}

void Motion_Detection_Deinit(void* handle) {
  Report("deinit");
  delete static_cast<Detector*>(handle);
}
