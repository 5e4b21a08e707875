/*
 * Offers a denoise job's frame to the host's callback and waits for the host to set its done flag.
 * The flag is cleared under the host's mutex before the callback runs, so a completion signalled
 * from within the callback is kept and needs no wait. Otherwise the wait ends on the flag, an
 * error or the deadline.
 */
#include "framework/service/host_post_process.h"

#include "framework/service/job.h"
#include "platform/clock.h"
#include "platform/log.h"

namespace vxcam {
namespace {

constexpr const char* kLogTag = kServiceProcLogTag;
constexpr int64_t kTimeoutNs = 5 * kNanosPerSecond;

class HostLock {
 public:
  explicit HostLock(pthread_mutex_t* mutex) : mutex_(mutex) { pthread_mutex_lock(mutex_); }
  HostLock(const HostLock&) = delete;
  ~HostLock() { pthread_mutex_unlock(mutex_); }

 private:
  pthread_mutex_t* mutex_;
};

bool AwaitCompletion(const service_denoise_area_t& host) {
  const HostLock lock(host.mutex);
  if (*host.done) return true;

  // The condition variable is the host's, and so on the time of day.
  const int64_t end = SystemTime(Clock::kTimeOfDay) + kTimeoutNs;
  const timespec deadline = {time_t(end / kNanosPerSecond), long(end % kNanosPerSecond)};
  VX_LOGI("do_post_process: wait");
  // The deadline is absolute, so a wake-up without the flag waits on without stretching the five
  // seconds.
  int error = 0;
  while (!*host.done && !error) error = pthread_cond_timedwait(host.cond, host.mutex, &deadline);

  // The flag decides, not the error: an output finished just as time ran out counts as written.
  const bool completed = *host.done != 0;
  if (!completed) {
    VX_LOGI("do_post_process: postprocess_cb timeout");
    if (host.timeout) host.timeout(host.timeout_arg);
  }
  VX_LOGI("do_post_process: wait~");
  return completed;
}

}  // namespace

PostProcessOutcome RunHostPostProcess(const service_denoise_area_t& host, camera_image_t* in,
                                      camera_image_t* out) {
  if (!host.post_process || !host.mutex || !host.cond || !host.done) {
    VX_LOGE("do_post_process: postprocess_cb is NULL");
    return PostProcessOutcome::kNotOffered;
  }
  {
    const HostLock lock(host.mutex);
    *host.done = 0;
  }
  if (host.post_process(in, out, host.post_process_arg) != 0) {
    VX_LOGE("do_post_process: postprocess_cb fail");
    return PostProcessOutcome::kRefused;
  }
  return AwaitCompletion(host) ? PostProcessOutcome::kWritten : PostProcessOutcome::kTimedOut;
}

}  // namespace vxcam
