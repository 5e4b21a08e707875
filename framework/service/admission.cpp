#include "framework/service/admission.h"

#include <fcntl.h>

#include <cstdlib>

#include "platform/descriptor.h"
#include "platform/device_path.h"
#include "platform/log.h"
#include "platform/memory.h"

namespace vxcam {
namespace {

constexpr char kLogTag[] = "VXCAMERA_SERVICE";

constexpr int kLowBatteryPercent = 2;
constexpr int64_t kSmallDeviceMiB = kServiceSmallDeviceMiB;
constexpr uint32_t kMaxBufferedBytes = kServiceMaxHeldBytes;
constexpr uint32_t kMaxBufferedBytesOnSmallDevice = kServiceMaxHeldBytesOnSmallDevice;
constexpr uint32_t kMaxWaitingJobs = 15;
constexpr uint32_t kMaxWaitingJobsInShortQueue = 10;

// In percent; 0 when it cannot be read.
int check_battery_capacity() {
  const DevicePath path("/sys/class/power_supply/battery/capacity");
  const Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  char text[32 + 1] = {};
  if (!file) {
    VX_LOGE("%s: open battery failed.", __func__);
  } else if (read(file.get(), text, sizeof(text) - 1) < 0) {
    VX_LOGE("%s: read battery failed", __func__);
  }
  return int(std::strtol(text, nullptr, 10));
}

// True on a small device.
bool check_total_ram() {
  const int64_t total = TotalMemoryMiB();
  if (total < 0) VX_LOGI("[%s] sysinfo failed, rc = %d", __func__, int(total));
  return total >= 0 && total <= kSmallDeviceMiB;
}

constexpr uint32_t LimitFor(bool small_device) {
  return small_device ? kMaxBufferedBytesOnSmallDevice : kMaxBufferedBytes;
}

}  // namespace

bool AdmitJob(uint32_t type, service_proc_t* proc) {
  if (const int capacity = check_battery_capacity(); capacity <= kLowBatteryPercent) {
    VX_LOGI("[create_job] battery_cap = %d, low battery, disable offline job", capacity);
    return false;
  }

  const bool small_device = check_total_ram();
  const uint32_t buffered = service_proc_get_total_buf_size(proc);
  VX_LOGI("[create_job] is_4G_RAM = %d, gTotalBufSize=%d", small_device, buffered);
  if (buffered > LimitFor(small_device)) return false;

  const uint32_t waiting = service_proc_get_pending_job_cnt(proc);
  VX_LOGI("[create_job] pending job cnt=%d", waiting);
  const bool short_queue = type == kServiceJobSuperPhotoShortQueue;
  return waiting <= (short_queue ? kMaxWaitingJobsInShortQueue : kMaxWaitingJobs);
}

uint32_t BufferedBytesLimit() { return LimitFor(check_total_ram()); }

}  // namespace vxcam
