#include "framework/service/admission.h"

#include <fcntl.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "framework/service/job_share.h"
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
// Unfinished jobs of a process, the one at work among them, counted from their admission.
constexpr int kMaxWaitingJobs = 15;
constexpr int kMaxWaitingJobsInShortQueue = 10;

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

// Every decision that lets the service hold more, and so no two at once.
std::mutex g_admission_mutex;
// Until it says its bytes, a job counts as many as the last job that said any, since hosts offer
// bursts of the same sizes, but no more than a share of the limit, so that a client that stalls
// before its init_job leaves the others most of it. Before any job has said its bytes, the share.
constexpr uint32_t kUnsaidShareOfLimit = 4;  // a quarter
uint64_t g_last_declared = UINT64_MAX;       // none yet. Guarded by the mutex

}  // namespace

Admission::~Admission() {
  if (!proc_) return;
  FreeBytes(bytes_);
  proc_->GiveUpPlace();
}

Admission Admission::Admit(uint32_t type, ServiceProc* proc) {
  if (const int capacity = check_battery_capacity(); capacity <= kLowBatteryPercent) {
    VX_LOGI("[create_job] battery_cap = %d, low battery, disable offline job", capacity);
    return {};
  }

  const bool small_device = check_total_ram();
  const std::lock_guard lock(g_admission_mutex);
  const uint32_t buffered = service_proc_get_total_buf_size(proc);
  VX_LOGI("[create_job] is_4G_RAM = %d, gTotalBufSize=%d", small_device, buffered);
  if (!proc || BufferedBytes() > LimitFor(small_device)) return {};

  // The job counts among the waiting from now on, so the places are weighed with it.
  VX_LOGI("[create_job] pending job cnt=%d", proc->waiting_jobs());
  const bool short_queue = type == kServiceJobSuperPhotoShortQueue;
  const int places = short_queue ? kMaxWaitingJobsInShortQueue : kMaxWaitingJobs;
  if (!proc->TakePlace(places)) return {};
  Admission admitted;
  admitted.proc_ = proc->Share();
  admitted.places_ = places;
  admitted.bytes_ =
      std::min<uint64_t>(g_last_declared, LimitFor(small_device) / kUnsaidShareOfLimit);
  HoldBytes(admitted.bytes_);
  return admitted;
}

bool Admission::Declare(uint64_t bytes) {
  if (!proc_) return false;
  const std::lock_guard lock(g_admission_mutex);
  if (bytes > bytes_ && BufferedBytes() - bytes_ > BufferedBytesLimit()) return false;
  HoldBytes(bytes);
  FreeBytes(std::exchange(bytes_, bytes));
  declared_ = true;
  if (bytes > 0) g_last_declared = bytes;
  return true;
}

void Admission::DeclareVoid() {
  if (!proc_ || std::exchange(declared_, true)) return;
  FreeBytes(std::exchange(bytes_, 0));
}

bool Admission::MoveTo(ServiceProc* proc) {
  if (!proc_ || !proc) return false;
  if (proc_.get() == proc) return true;
  if (!proc->TakePlace(places_)) return false;
  proc_->GiveUpPlace();
  proc_ = proc->Share();
  return true;
}

// What the job was weighed at before it said its bytes is no part of it.
void Admission::Release() {
  if (!proc_) return;
  if (!declared_) FreeBytes(bytes_);
  proc_.reset();
  bytes_ = 0;
}

uint32_t BufferedBytesLimit() { return LimitFor(check_total_ram()); }

}  // namespace vxcam
