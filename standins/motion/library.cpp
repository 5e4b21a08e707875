// Stands in for the motion-detection library: the result is 1 when the two frames differ on a grid
// of samples, else 0. It takes a frame's buffer for the address of its luma plane. Like the
// device's library it has no lock: it reports a call that comes while another is still in it.
#include <array>
#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

#include "modules/motion_detection/motion_library.h"
#include "standins/report.h"

using vxcam::standin::Report;

namespace {

constexpr int kSide = 20;
constexpr int kStillDifference = 4;  // on average

struct Detector {
  MD_frame_info luma;
  std::atomic<int> callers = 0;
  std::array<uint8_t, kSide * kSide> grids[2];
};

// Lingers a little, so that a second caller would meet the first.
class InCall {
 public:
  explicit InCall(Detector& detector) : callers_(detector.callers) {
    if (callers_++ > 0) Report("overlapping call");
    for (int i = 0; i < 50; ++i) std::this_thread::yield();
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
  auto& [luma, callers, grids] = detector;
  if (!buffer || luma.width == 0 || luma.height == 0) return;
  for (uint32_t i = 0; i < kSide * kSide; ++i) {
    const uint32_t x = i % kSide * luma.width / kSide, y = i / kSide * luma.height / kSide;
    grids[which][i] = static_cast<const uint8_t*>(buffer)[luma.offset + y * luma.stride + x];
  }
}

}  // namespace

void* Motion_Detection_Init(MD_init_info* info) {
  if (Report("init %dx%d", info->width, info->height)) return nullptr;
  return new (std::nothrow) Detector{info->planes[0]};
}

void Motion_Detection_Preprocess_Previous_Frame(void* handle, void* buffer, MD_3A_info* info) {
  Sample(handle, 0, buffer, *info);
}

void Motion_Detection_Preprocess_Current_Frame(void* handle, void* buffer, MD_3A_info* info) {
  Sample(handle, 1, buffer, *info);
}

int Motion_Detection_Process(void* handle, void*) {
  auto& detector = *static_cast<Detector*>(handle);
  const InCall call(detector);
  const auto& grids = detector.grids;
  int difference = 0;
  for (int i = 0; i < kSide * kSide; ++i) difference += std::abs(grids[0][i] - grids[1][i]);
  return difference > kStillDifference * kSide * kSide;
}

void Motion_Detection_Deinit(void* handle) {
  Report("deinit");
  delete static_cast<Detector*>(handle);
}
