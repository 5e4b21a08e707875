// The service module: one client's link to the shared process, and the job that it is assembling.
// How the process lives and ends, and what the links have to do with it: process.h.
#pragma once

#include "framework/core/module.h"
#include "framework/core/working_memory.h"
#include "framework/service/admission.h"

namespace vxcam {

class ServiceClient final : public Module<ServiceClient> {
  // The link: client_link.cpp.
  struct ProcQuery {
    ServiceProc::Reference* proc;
  };
  // A send_jpeg that answers whether the process has taken the stream: the public event has no
  // result, so send_event says it.
  struct AnsweredStream {
    service_send_jpeg_t* request;
    bool* passed;
  };
  void create(service_result_t* result);
  void destroy();
  void SetCallback(const service_callback_t* request);
  void connect(service_result_t* result);
  void disconnect();
  bool PassOnStream(service_send_jpeg_t* request);
  void send_jpeg(AnsweredStream* stream);
  void get_proc(ProcQuery* query);
  void disconnect_cb();
  ServiceProc::Reference Unlink();
  ServiceProc* proc() const { return proc_ && proc_->alive() ? proc_.get() : nullptr; }
  // The live process, when it lists this client: only then does it take the client's jobs.
  ServiceProc* serving_proc() const { return connected_ ? proc() : nullptr; }

  // The job: client_job.cpp.
  void create_job(service_create_job_t* request);
  void init_job(service_job_init_t* settings);
  void add_exif(service_exif_t* exif);
  void start_job();
  void cancel_job();
  void DiscardOpenJob();
  bool HandOverJob();
  // Ended from a callback, the frames and the job that still wait go back to the host unread, and
  // no job starts.
  void OnStop() override { thread().Send(kDiscardOpenJob); }
  bool Take(uint32_t event, void* param) override;

  // Its frames: client_frames.cpp.
  void add_image(service_add_image_t* request);
  bool AttachByReference(const service_add_image_t& request, int slot);
  bool AttachByCopy(const service_add_image_t& request, int slot);
  void StartCopyThreads();
  void StopCopyThreads();
  EventThread* LeastLoadedCopyThread();

  ServiceProc::Reference proc_;     // changed only on this client's thread, under the link mutex
  bool connected_ = false;          // to proc_; cleared with it
  ServiceProc::Reference created_;  // lets the creator destroy a process that it has left
  std::unique_ptr<service_job_t, DiscardJob> job_;
  Admission admission_;  // of job_, while it is open
  // Whether the job that last left was started or discarded. A copy that finds its frame in no
  // slot of the open job was made for that one: ending a job lets its copies finish, and so their
  // reports are queued before the host can end another.
  bool last_job_started_ = false;
  EventThread copy_threads_[kServiceCopyThreads];
  // Its jobs' steps keep their engines' memory from one job to the next.
  const WorkingMemoryUser keeps_engine_memory_;

 public:
  // A creator that ends without destroy ends its process as destroy would: nothing else could.
  ~ServiceClient() override;

  // The live process that any client is linked to. The link mutex must be held.
  static ServiceProc::Reference FindProc();

  // The process that the client behind `module` is linked to, once every event sent to it so far
  // has run. Null for no live client.
  static ServiceProc::Reference Link(camera_module_t* module);

  // The slot of the open job that holds `frame`, or -1.
  int SlotOf(const camera_image_t* frame) const;
  bool last_job_started() const { return last_job_started_; }

  enum : uint32_t { kDiscardOpenJob = kServiceAddImageDone + 1, kSendJpegAnswered };

  using Param = service_param_t;
  static constexpr char kLogTag[] = "VXCAMERA_SERVICE";
  static constexpr char kThreadName[] = "vxcam_service";
  // A host's copy record would be freed, and its discard would drop the job. Only Link gives the
  // process out, with a reference.
  static constexpr std::array<uint32_t, 4> kOwnEvents = {kServiceGetProc, kServiceAddImageDone,
                                                         kDiscardOpenJob, kSendJpegAnswered};
  static constexpr EventRow kEvents[] = {
      Sync<&ServiceClient::create>(kServiceCreate),
      Async<&ServiceClient::destroy>(kServiceDestroy),
      Sync<&ServiceClient::connect>(kServiceConnect),
      Async<&ServiceClient::disconnect>(kServiceDisconnect),
      Sync<&ServiceClient::create_job>(kServiceCreateJob),
      Async<&ServiceClient::init_job>(kServiceInitJob),
      Async<&ServiceClient::add_image>(kServiceAddImage),
      Async<&ServiceClient::add_exif>(kServiceAddExif),
      Async<&ServiceClient::start_job>(kServiceStartJob),
      Async<&ServiceClient::cancel_job>(kServiceCancelJob),
      Sync<&ServiceClient::get_proc>(kServiceGetProc),
      Async<&ServiceClient::disconnect_cb>(kServiceProcGone),
      {kServiceAddImageDone, add_image_done, false, sizeof(service_frame_copy_t)},
      Sync<&ServiceClient::DiscardOpenJob>(kDiscardOpenJob),
      Sync<&ServiceClient::send_jpeg>(kSendJpegAnswered),
  };
};

}  // namespace vxcam
