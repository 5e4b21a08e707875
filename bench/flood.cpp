// What the service holds while a host that is slow to take its streams offers it copy jobs as fast
// as it takes them.
//
//   vxcam_flood JOBS [CALLBACK_MS [WIDTH HEIGHT]]
//
// One client offers JOBS jobs, each of one WIDTH x HEIGHT frame (4000 x 3000) that the service
// copies; a job that is refused is offered again once the next stream has come. The host's JPEG
// callback takes CALLBACK_MS (500) for each stream. Prints one line: the jobs offered, started and
// refused, the streams, and the process's peak resident memory in bytes. Exits with 1 where a
// started job gave no stream.
#include <unistd.h>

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3 && argc != 5) {
    std::fputs("usage: vxcam_flood JOBS [CALLBACK_MS [WIDTH HEIGHT]]\n", stderr);
    return 2;
  }
  const int jobs = std::atoi(argv[1]);
  const auto per_stream = std::chrono::milliseconds(argc > 2 ? std::atoi(argv[2]) : 500);
  const uint32_t width = argc > 4 ? std::atoi(argv[3]) : 4000;
  const uint32_t height = argc > 4 ? std::atoi(argv[4]) : 3000;

  const uint32_t luma = width * height;
  std::vector<uint8_t> pixels(luma * 3 / 2);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i < luma ? i % width : 128);
  const camera_image_t frame = {
      {{pixels.data(), 0, width, height, width, height, luma},
       {pixels.data() + luma, 0, width, height / 2, width, height / 2, luma / 2}},
      pixels.data(),
      uint32_t(pixels.size())};

  SlowHost host(per_stream);
  int started = 0, refused = 0;
  {
    Client client;
    if (!client || !client.Ask(kServiceCreate) || !client.Ask(kServiceConnect)) {
      std::fputs("vxcam_flood: no service\n", stderr);
      return 1;
    }
    client.param().set_callback = {SlowHost::OnStream, &host};
    client.Send(kServiceSetCallback, &client.param());
    for (int offered = 0, seen = 0; offered < jobs;) {
      if (client.Offer(frame)) {
        ++started;
        ++offered;
      } else {
        ++refused;
        // With nothing started, no stream will come to lift it, as on a low battery.
        if (started == 0 || (seen = host.AwaitMoreThan(seen)) < 0) {
          std::fputs("vxcam_flood: refused, and no stream came\n", stderr);
          return 1;
        }
      }
    }
    client.Send(kServiceDestroy);  // returns once every started job has given its stream
  }
  const int streams = host.streams() - host.empty();
  std::printf("offered %d started %d refused %d streams %d peak_resident_bytes %ld\n", jobs,
              started, refused, streams, StatusBytes("VmHWM:"));
  return streams == started ? 0 : 1;
}
