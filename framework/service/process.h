// The one back end that all clients of the service share.
#pragma once

#include <atomic>

#include "framework/service/job_runner.h"

// All that the public interface knows of it.
struct service_proc_t {};

namespace vxcam {

// Teardown ends the process's work, but its record lasts while any client refers to it. A client
// that has not yet heard of the teardown so finds its requests refused, never a freed process.
class ServiceProc final : public service_proc_t {
 public:
  struct Release {
    void operator()(ServiceProc* proc) const {
      if (--proc->references_ == 0) delete proc;
    }
  };
  using Reference = std::unique_ptr<ServiceProc, Release>;

  // A process that is not torn down refers to itself.
  static ServiceProc* Create(void* owner);
  void TearDown();
  Reference Share();

  explicit ServiceProc(void* owner) : owner_(owner) {}

  void* owner() const { return owner_; }
  bool alive() const { return alive_; }
  int waiting_jobs() const { return jobs_.waiting_jobs(); }

  // False when the request will not be handled.
  bool Send(uint32_t id, service_proc_param_t* param) {
    return thread_.SendBytes(id, param, sizeof(*param));
  }
  bool Send(uint32_t id, service_proc_param_t param) { return Send(id, &param); }

 private:
  bool Start();

  void set_callback(service_callback_t* request);
  void connect(service_proc_connect_t* request);
  void disconnect(service_proc_disconnect_t* request);
  void send_jpeg(service_proc_send_jpeg_t* request);
  void start_job(service_proc_start_job_t* request);

  static constexpr camera_event_t kEvents[] = {
      Async<&ServiceProc::set_callback>(kServiceProcSetCallback),
      Async<&ServiceProc::connect>(kServiceProcConnect),
      Async<&ServiceProc::disconnect>(kServiceProcDisconnect),
      Async<&ServiceProc::send_jpeg>(kServiceProcSendJpeg),
      Sync<&ServiceProc::start_job>(kServiceProcStartJob),
  };

  void* const owner_;
  std::atomic<int> references_ = 1;
  std::atomic<bool> alive_ = true;
  IdentityList<service_proc_connect_t> clients_;
  JpegStage jpeg_;
  JobRunner jobs_{this, &jpeg_};
  EventThread thread_;
};

}  // namespace vxcam
