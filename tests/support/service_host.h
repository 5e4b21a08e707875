// A client of the offline service that counts its callbacks and keeps its streams.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "framework/core/module_handle.h"
#include "tests/support/tally.h"
#include "tests/support/test_frame.h"
#include "tests/support/time_limit.h"
#include "vxcam/service_proc.h"

namespace vxcam::test {

struct TestJob {
  uint32_t type = kServiceJobCopy;
  std::vector<camera_image_t> frames;
  bool by_reference = false;
  service_job_init_t settings = {};  // a frame count or size of 0 is taken from `frames`
};

class ServiceHost {
 public:
  using Stream = std::vector<uint8_t>;
  enum Role { kCreator, kBystander };

  // For a teardown that waits for jobs of test frames.
  static constexpr std::chrono::seconds kTeardownLimit = std::chrono::minutes(3);

  // A creator makes the process, connects and sets the callback. A bystander does nothing yet.
  explicit ServiceHost(Role role = kCreator) {
    if (role == kBystander) return;
    EXPECT_TRUE(Ask(kServiceCreate) && Ask(kServiceConnect));
    Listen();
  }
  ~ServiceHost() { End(); }

  // One job from start to end, within `limit`. Nothing when it gave no stream.
  static std::optional<Picture> Run(const TestJob& job,
                                    std::chrono::seconds limit = kTeardownLimit) {
    ServiceHost host;
    EXPECT_TRUE(host.Submit(job));
    host.End(limit);
    if (host.streams.empty()) return std::nullopt;
    return DecodeJpeg(host.streams[0]);
  }

  // False when the job is not admitted.
  bool Submit(const TestJob& job) {
    if (!Open(job.type)) return false;
    Fill(job);
    AddExif();
    client.Send(kServiceStartJob);
    return true;
  }

  bool Open(uint32_t type) {
    int rc = -1;
    client.Send(kServiceCreateJob, {.create_job = {type, &rc}});
    return rc == 0;
  }

  void Fill(const TestJob& job) {
    service_param_t param = {.init_job = job.settings};
    if (!param.init_job.frame_count) param.init_job.frame_count = job.frames.size();
    if (!param.init_job.bytes_per_frame && !job.frames.empty()) {
      param.init_job.bytes_per_frame = job.frames[0].total_size;
    }
    client.Send(kServiceInitJob, param);
    for (const camera_image_t& frame : job.frames) AddImage(frame, job.by_reference);
  }

  void AddImage(camera_image_t frame, bool by_reference) {
    if (by_reference) frame.buffer = &released;
    client.Send(kServiceAddImage,
                {.add_image = {frame, [](camera_image_t*, void* tally) { Tally::AddTo(tally); },
                               &frames_done, by_reference ? &released : nullptr, Tally::AddTo}});
  }

  void AddExif() {
    // Not malloc, which a test may have set to fail.
    const auto block = [] { return reinterpret_cast<uint8_t*>(strdup("exif")); };
    client.Send(kServiceAddExif, {.add_exif = {block(), block(), 1, block(), block()}});
  }

  // Sends create or connect.
  bool Ask(uint32_t event) {
    int rc = -1;
    client.Send(event, {.result = {&rc}});
    return rc == 0;
  }

  // Waits, so that another client's stream cannot overtake the callback.
  void Listen() {
    client.Send(kServiceSetCallback, {.set_callback = {OnStream, this}});
    Flush();
  }

  struct Release {
    void operator()(service_proc_t* proc) const { service_proc_release(proc); }
  };
  using Proc = std::unique_ptr<service_proc_t, Release>;

  // The client's process, once every event sent so far has run.
  Proc Flush() { return Proc(service_client_get_proc(client.get())); }

  // A creator's End waits for every job, within `limit`; `streams` and the tallies are final
  // afterwards.
  void End(std::chrono::seconds limit = kTeardownLimit) {
    if (!client) return;
    const TimeLimit time_limit(
        "a teardown of the service that waits for its jobs, their streams and the encoder's thread",
        limit);
    client.Send(kServiceDisconnect);
    client.Send(kServiceDestroy);
    client.reset();
  }

  Tally frames_done;
  Tally released;
  Tally delivered;
  Tally arrived;  // streams that have reached the callback, whether or not they wait at the gate
  // Where set, each stream waits on the encoder's thread until the gate is opened (added to): a
  // host that is slow to take its streams.
  const Tally* gate = nullptr;
  std::vector<Stream> streams;
  ModuleHandle<service_param_t> client{"service"};

 private:
  static void OnStream(void* jpeg, uint32_t size, void* cookie) {
    auto* host = static_cast<ServiceHost*>(cookie);
    host->arrived.Add();
    if (host->gate) host->gate->Await();
    const auto* bytes = static_cast<const uint8_t*>(jpeg);
    const std::lock_guard lock(host->mutex_);
    host->streams.emplace_back(bytes, bytes + size);
    host->delivered.Add();
  }

  std::mutex mutex_;
};

}  // namespace vxcam::test
