// The last stage of a job: from the output buffer through the encoder to the host's callback.
#pragma once

#include <mutex>

#include "framework/core/event_thread.h"
#include "framework/core/list.h"
#include "framework/core/module_handle.h"
#include "framework/service/job.h"
#include "framework/service/job_share.h"
#include "vxcam/jpeg_module.h"
#include "vxcam/service_proc.h"

namespace vxcam {

class JpegStage;

// What outlives a job until its stream has been delivered.
struct JpegRequest {
  // Takes over the job's EXIF blocks.
  JpegRequest(service_job_t& job, JpegStage* owner);
  JpegRequest(const JpegRequest&) = delete;
  ~JpegRequest() { FreeExif(encode.exif); }

  JpegStage* stage;
  camera_image_t output = {};
  jpeg_encode_param_t encode;
  JobShare share;
};

class JpegStage {
 public:
  // Its own, from Start to Stop, and those of the jpeg module that it holds.
  static constexpr int kThreads = 1 + kJpegModuleThreads;

  // For `proc`, whose teardown waits for the host callbacks that it runs.
  explicit JpegStage(const service_proc_t* proc) : proc_(proc) {}

  [[nodiscard]] bool Start();

  // Returns when every stream has been delivered, and every request has ended.
  void Stop();

  void SetCallback(service_callback_t callback);

  // Passes a stream to the host. False when the host has set no callback.
  bool Deliver(void* jpeg, uint32_t size);

  // From the process's handler of a stream that a client sent, from malloc: hands that event, its
  // record with it, on to this stage's thread, which delivers the stream and frees it. It needs no
  // memory, so that a stream whose send was taken is not lost for want of it.
  void PassOn(service_proc_send_jpeg_t* request);

  // Gives the request an output buffer of `size` bytes, which Encode or GiveBack must end.
  [[nodiscard]] bool Borrow(JpegRequest& request, uint32_t size);
  void GiveBack(void* buffer);
  void Encode(std::unique_ptr<JpegRequest> request);

  // The request's stream has been delivered.
  void Retire(JpegRequest* request);

 private:
  struct Handover {
    JpegRequest* request;
  };
  void jpeg_encode(Handover* handover);
  void send_jpeg(service_proc_send_jpeg_t* passed);

  static constexpr uint32_t kEncode = 0;
  static constexpr uint32_t kPassOn = 1;
  static constexpr EventRow kEvents[] = {Async<&JpegStage::jpeg_encode>(kEncode),
                                         Async<&JpegStage::send_jpeg>(kPassOn)};

  const service_proc_t* const proc_;
  ModuleHandle<jpeg_param_t> jpeg_;
  EventThread thread_;

  std::mutex mutex_;  // guards what follows
  service_callback_t callback_ = {};
  // Kept here, not by the encoder, so that a request that it never gets is still freed.
  IdentityList<std::unique_ptr<JpegRequest>> owed_;
};

}  // namespace vxcam
