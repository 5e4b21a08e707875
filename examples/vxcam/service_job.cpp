#include "examples/vxcam/service_job.h"

#include <cstdlib>

#include "examples/vxcam/memory_probe.h"

namespace vxcam::example {
namespace {

// What the service takes beside the frames that it is lent, as measured: it and its encoder run up
// to ten threads, and a copy job of an 8000 x 6000 frame took about four times the frame's bytes.
constexpr int kServiceThreads = 10;
constexpr size_t kJobFrameCopies = 4;

// Asynchronous events are copied at the size of the whole union, so every record travels in one.
void Send(camera_module_t* service, uint32_t event, service_param_t param = {}) {
  service->send_event(service, event, &param);
}

// On the encoder's thread. The bytes are only lent.
void KeepStream(void* jpeg, uint32_t size, void* cookie) {
  const auto* bytes = static_cast<const uint8_t*>(jpeg);
  static_cast<Stream*>(cookie)->assign(bytes, bytes + size);
}

bool Connect(camera_module_t* service, Stream* stream) {
  int rc = -1;
  Send(service, kServiceCreate, {.result = {&rc}});
  if (rc != 0) return false;
  Send(service, kServiceConnect, {.result = {&rc}});
  Send(service, kServiceSetCallback, {.set_callback = {KeepStream, stream}});
  return rc == 0;
}

bool StartJob(camera_module_t* service, uint32_t type, std::span<Picture> frames,
              service_job_init_t settings) {
  int rc = -1;
  Send(service, kServiceCreateJob, {.create_job = {type, &rc}});
  if (rc != 0) return false;

  settings.frame_count = frames.size();
  settings.bytes_per_frame = frames.front().bytes.size();
  Send(service, kServiceInitJob, {.init_job = settings});
  for (Picture& picture : frames) {
    // By reference. The pictures outlive the service, so there is nothing to release.
    const camera_image_t frame = picture.frame();
    Send(service, kServiceAddImage, {.add_image = {.frame = frame, .user_buffer = frame.buffer}});
  }
  // A camera would describe the shot here. The service insists on a block, and frees it.
  Send(service, kServiceAddExif, {.add_exif = {static_cast<uint8_t*>(std::calloc(1, 1))}});
  Send(service, kServiceStartJob);
  return true;
}

}  // namespace

Stream RunJob(uint32_t type, std::span<Picture> frames, const service_job_init_t& settings) {
  const ModuleScope scope;
  camera_module_t* service = init_vx_camera_module("service");
  if (!service) Fail("the service module cannot be made");

  Stream stream;
  const bool connected = Connect(service, &stream);
  const bool started = connected && StartJob(service, type, frames, settings);
  // Ending the service waits for the job. One that has failed has then given no stream.
  Send(service, kServiceDestroy);
  service->deinit_module(service);

  if (!connected) {
    Fail(ShortOfMemory(kServiceThreads, 0)
             ? "there is not enough memory to start the service"
             : "the service cannot start; is the JPEG encoder in place?");
  }
  if (!started) Fail("the service refused the job; is the battery low?");
  if (stream.empty()) {
    const size_t copies = kJobFrameCopies * frames.front().bytes.size();
    Fail(ShortOfMemory(kServiceThreads, copies) ? "there is not enough memory for the job"
                                                : "the job failed");
  }
  return stream;
}

}  // namespace vxcam::example
