// What the service holds while hosts that are slow to take their streams offer it copy jobs as fast
// as it takes them.
//
//   vxcam_flood JOBS [CALLBACK_MS [WIDTH HEIGHT [CLIENTS]]]
//
// Each of CLIENTS clients (1), on a thread of its own and all at once, offers JOBS jobs, each of
// one WIDTH x HEIGHT frame (4000 x 3000) that the service copies; a job that is refused is offered
// again once the next stream has come. The host's JPEG callback takes CALLBACK_MS (500) for each
// stream. Prints one line: the clients, the jobs offered, started and refused, the streams, the
// peaks of the service's own count of waiting jobs and of held bytes, read every millisecond, and
// the process's peak resident memory in bytes. Exits with 1 where a started job gave no stream.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/process_memory.h"
#include "vxcam/service_module.h"
#include "vxcam/service_proc.h"

namespace {

using vxcam::bench::StatusBytes;

// The host's side: counts the streams, taking its time over each.
class SlowHost {
 public:
  explicit SlowHost(std::chrono::milliseconds per_stream) : per_stream_(per_stream) {}

  static void OnStream(void* jpeg, uint32_t size, void* self) {
    auto* host = static_cast<SlowHost*>(self);
    std::this_thread::sleep_for(host->per_stream_);  // as storage may be
    const std::lock_guard lock(host->mutex_);
    ++host->streams_;
    host->empty_ += !jpeg || size == 0;
    host->arrived_.notify_all();
  }

  // The streams, once more than `seen` have come; -1 where none came for a minute.
  int AwaitMoreThan(int seen) {
    std::unique_lock lock(mutex_);
    const bool came =
        arrived_.wait_for(lock, std::chrono::minutes(1), [&] { return streams_ > seen; });
    return came ? streams_ : -1;
  }

  int streams() {
    const std::lock_guard lock(mutex_);
    return streams_;
  }
  int empty() {
    const std::lock_guard lock(mutex_);
    return empty_;
  }

 private:
  const std::chrono::milliseconds per_stream_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  int streams_ = 0;
  int empty_ = 0;
};

class Client {
 public:
  Client() : module_(init_vx_camera_module("service")) {}
  ~Client() {
    if (module_) module_->deinit_module(module_);
  }
  explicit operator bool() const { return module_ != nullptr; }

  // Asynchronous events read a whole service_param_t, so every record is one.
  void Send(uint32_t event, service_param_t* param = nullptr) {
    module_->send_event(module_, event, param);
  }
  bool Ask(uint32_t event) {
    int rc = -1;
    param_->result = {&rc};
    Send(event, param_.get());
    return rc == 0;
  }

  // False where the job is refused.
  bool Offer(const camera_image_t& frame) {
    int rc = -1;
    param_->create_job = {kServiceJobCopy, &rc};
    Send(kServiceCreateJob, param_.get());
    if (rc != 0) return false;
    *param_ = {};
    param_->init_job.frame_count = 1;
    param_->init_job.bytes_per_frame = frame.total_size;
    Send(kServiceInitJob, param_.get());
    *param_ = {};
    param_->add_image.frame = frame;
    Send(kServiceAddImage, param_.get());
    *param_ = {};
    param_->add_exif.exif = static_cast<uint8_t*>(std::calloc(1, 1));
    Send(kServiceAddExif, param_.get());
    Send(kServiceStartJob);
    return true;
  }

  service_param_t& param() { return *param_; }

 private:
  camera_module_t* module_;
  std::unique_ptr<service_param_t> param_ = std::make_unique<service_param_t>();
};

// The peaks of the service's own count, read until it is stopped.
class CountWatch {
 public:
  CountWatch()
      : thread_([this] {
          while (!stop_) {
            if (service_proc_t* proc = getServiceProc(nullptr)) {
              waiting_ = std::max(waiting_.load(), service_proc_get_pending_job_cnt(proc));
              held_ = std::max(held_.load(), service_proc_get_total_buf_size(proc));
              service_proc_release(proc);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        }) {}
  ~CountWatch() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  uint32_t waiting() const { return waiting_; }
  uint32_t held() const { return held_; }

 private:
  std::atomic<bool> stop_ = false;
  std::atomic<uint32_t> waiting_ = 0, held_ = 0;
  std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3 && argc != 5 && argc != 6) {
    std::fputs("usage: vxcam_flood JOBS [CALLBACK_MS [WIDTH HEIGHT [CLIENTS]]]\n", stderr);
    return 2;
  }
  const int jobs = std::atoi(argv[1]);
  const auto per_stream = std::chrono::milliseconds(argc > 2 ? std::atoi(argv[2]) : 500);
  const uint32_t width = argc > 4 ? std::atoi(argv[3]) : 4000;
  const uint32_t height = argc > 4 ? std::atoi(argv[4]) : 3000;
  const int client_count = argc > 5 ? std::max(std::atoi(argv[5]), 1) : 1;

  const uint32_t luma = width * height;
  std::vector<uint8_t> pixels(luma * 3 / 2);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i < luma ? i % width : 128);
  const camera_image_t frame = {
      {{pixels.data(), 0, width, height, width, height, luma},
       {pixels.data() + luma, 0, width, height / 2, width, height / 2, luma / 2}},
      pixels.data(),
      uint32_t(pixels.size())};

  SlowHost host(per_stream);
  std::atomic<int> started = 0, refused = 0;
  std::atomic<bool> failed = false;
  CountWatch watch;
  {
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < client_count; ++i) {
      clients.push_back(std::make_unique<Client>());
      Client& client = *clients.back();
      if (!client || (i == 0 && !client.Ask(kServiceCreate)) || !client.Ask(kServiceConnect)) {
        std::fputs("vxcam_flood: no service\n", stderr);
        return 1;
      }
    }
    clients[0]->param().set_callback = {SlowHost::OnStream, &host};
    clients[0]->Send(kServiceSetCallback, &clients[0]->param());
    {
      std::vector<std::thread> offers;
      for (const auto& client : clients) {
        offers.emplace_back([&, offering = client.get()] {
          constexpr int kIdleRefusals = 5000;
          int idle_refusals = 0;
          for (int offered = 0; offered < jobs && !failed;) {
            const int seen = host.streams();
            if (offering->Offer(frame)) {
              ++started;
              ++offered;
              continue;
            }
            ++refused;
            // Jobs that other clients have offered, and not yet counted here as started, may refuse
            // this one for a moment.
            if (started == 0 && ++idle_refusals < kIdleRefusals) {
              std::this_thread::sleep_for(std::chrono::milliseconds(1));
              continue;
            }
            // With nothing started, no stream will come to lift it, as on a low battery.
            if (started == 0 || host.AwaitMoreThan(seen) < 0) {
              std::fputs("vxcam_flood: refused, and no stream came\n", stderr);
              failed = true;
            }
          }
          // A synchronous event runs after the last start_job, which destroy must not overtake.
          offering->Ask(kServiceConnect);
        });
      }
      for (std::thread& offer : offers) offer.join();
    }
    if (failed) return 1;
    clients[0]->Send(kServiceDestroy);  // returns once every started job has given its stream
  }
  watch.Stop();
  const int streams = host.streams() - host.empty();
  std::printf(
      "clients %d offered %d started %d refused %d streams %d peak_waiting %u peak_held_bytes %u "
      "peak_resident_bytes %ld\n",
      client_count, jobs * client_count, started.load(), refused.load(), streams, watch.waiting(),
      watch.held(), StatusBytes("VmHWM:"));
  return streams == started ? 0 : 1;
}
