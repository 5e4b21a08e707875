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
// What the admitted jobs that have yet to say their bytes count: each a share of the limit, enough
// for the bursts that hosts offer, and small enough that a client that stalls before its init_job
// leaves the others most of it. Guarded by the mutex.
constexpr uint32_t kUnsaidShareOfLimit = 4;  // a quarter
uint64_t g_unsaid_bytes = 0;

// What the jobs hold and the unsaid count. The mutex must be held.
uint64_t WeighedBytes() { return BufferedBytes() + g_unsaid_bytes; }

}  // namespace

Admission::~Admission() {
  if (!proc_) return;
  EndUnsaid();
  FreeBytes(bytes_);
  proc_->GiveUpPlace();
}

Admission Admission::Admit(uint32_t type, ServiceProc* proc) {
  if (const int capacity = check_battery_capacity(); capacity <= kLowBatteryPercent) {
    VX_LOGI("[create_job] battery_cap = %d, low battery, disable offline job", capacity);
    return {};
  }

  const bool small_device = check_total_ram();
  const uint32_t limit = LimitFor(small_device);
  const bool short_queue = type == kServiceJobSuperPhotoShortQueue;
  const int places = short_queue ? kMaxWaitingJobsInShortQueue : kMaxWaitingJobs;
  Admission admitted;
  uint64_t weighed = 0;
  int waiting = 0;
  {
    // No log under the lock: a host may read the count (service_proc_get_total_buf_size) from its
    // log sink, under the log's own lock.
    const std::lock_guard lock(g_admission_mutex);
    weighed = proc ? WeighedBytes() : 0;
    waiting = proc ? proc->waiting_jobs() : 0;
    // The job counts among the waiting from now on, so the places are weighed with it.
    if (proc && weighed <= limit && proc->TakePlace(places)) {
      admitted.proc_ = proc->Share();
      admitted.places_ = places;
      admitted.bytes_ = limit / kUnsaidShareOfLimit;
      g_unsaid_bytes += admitted.bytes_;
    }
  }
  VX_LOGI("[create_job] is_4G_RAM = %d, gTotalBufSize=%u", small_device,
          uint32_t(std::min<uint64_t>(weighed, UINT32_MAX)));
  if (proc && weighed <= limit) VX_LOGI("[create_job] pending job cnt=%d", waiting);
  return admitted;
}

bool Admission::Declare(uint64_t bytes) {
  if (!proc_) return false;
  const std::lock_guard lock(g_admission_mutex);
  if (bytes > bytes_ && WeighedBytes() - bytes_ > BufferedBytesLimit()) return false;
  if (declared_) {
    FreeBytes(bytes_);
  } else {
    g_unsaid_bytes -= bytes_;
  }
  HoldBytes(bytes);
  bytes_ = bytes;
  declared_ = true;
  return true;
}

void Admission::EndUnsaid() {
  if (!proc_ || std::exchange(declared_, true)) return;
  const std::lock_guard lock(g_admission_mutex);
  g_unsaid_bytes -= std::exchange(bytes_, 0);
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
  EndUnsaid();
  proc_.reset();
  bytes_ = 0;
}

uint64_t CountedBytes() {
  const std::lock_guard lock(g_admission_mutex);
  return WeighedBytes();
}

uint32_t BufferedBytesLimit() { return LimitFor(check_total_ram()); }

}  // namespace vxcam
