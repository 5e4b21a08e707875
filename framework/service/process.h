// The one back end that all clients of the service share.
#pragma once

#include <atomic>

#include "framework/service/job_runner.h"

// All that the public interface knows of it.
struct service_proc_t {};

namespace vxcam {

// The lifetime of the process, which the clients in client.h and client_link.cpp share.
//
// Making. The first client's create makes it and keeps two references: its link `proc_`, by which
// it sends requests and other clients find the process, and `created_`, by which it can still
// destroy a process that it has left (and link to it again with create). Later clients take links
// of their own with connect. While it is alive the process refers to itself as well.
//
// Links. Until it ends, a client changes its link only on its own thread and under the link mutex
// of client_link.cpp, under which clients also read one another's links, so no lookup meets a link
// being dropped. getServiceProc and service_client_get_proc give their caller one reference more,
// which service_proc_release gives back.
//
// Teardown. Only the creator tears the process down: with destroy, or else as it ends, since no
// other client could. Teardown drains each stage before the one that it feeds: its queued requests
// run, every connected client hears (a service client is sent kServiceProcGone and drops its link),
// every started job is delivered, and then the threads of the job runner and the JPEG stage end.
// There is no restart: a create after it makes a new process.
//
// Freeing. Teardown drops the self-reference; the record lasts while any reference does, and a
// torn-down process refuses requests. A client that has not yet heard of the teardown so finds its
// requests refused, never a freed process.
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
  // Places among the unfinished jobs (job_runner.h), which admission takes and gives up.
  [[nodiscard]] bool TakePlace(int most) { return jobs_.TakePlace(most); }
  void GiveUpPlace() { jobs_.GiveUpPlace(); }
  void SetCallback(service_callback_t callback) { jpeg_.SetCallback(callback); }

  // False when the request will not be handled.
  bool Send(uint32_t id, service_proc_param_t* param) {
    return thread_.SendBytes(id, param, sizeof(*param));
  }
  bool Send(uint32_t id, service_proc_param_t param) { return Send(id, &param); }

  // Lists the client, as kServiceProcConnect does, and says whether the process serves it now:
  // false also where the list cannot grow, since the process would drop every job that it started.
  bool Connect(const service_proc_connect_t& request);

 private:
  bool Start();

  void set_callback(service_callback_t* request);
  // A connect that answers, which the service's clients send: the public event has no result.
  static constexpr uint32_t kConnectAnswered = 200;
  struct AnsweredConnect {
    service_proc_connect_t request;
    bool* listed;
  };

  bool List(const service_proc_connect_t& request);
  void connect(service_proc_connect_t* request);
  void connect_answered(AnsweredConnect* connect);
  void disconnect(service_proc_disconnect_t* request);
  void send_jpeg(service_proc_send_jpeg_t* request);
  void start_job(service_proc_start_job_t* request);

  static constexpr EventRow kEvents[] = {
      Async<&ServiceProc::set_callback>(kServiceProcSetCallback),
      Async<&ServiceProc::connect>(kServiceProcConnect),
      Sync<&ServiceProc::connect_answered>(kConnectAnswered),
      Async<&ServiceProc::disconnect>(kServiceProcDisconnect),
      Async<&ServiceProc::send_jpeg>(kServiceProcSendJpeg),
      Sync<&ServiceProc::start_job>(kServiceProcStartJob),
  };

  void* const owner_;
  std::atomic<int> references_ = 1;
  std::atomic<bool> alive_ = true;
  IdentityList<service_proc_connect_t> clients_;
  JpegStage jpeg_{this};
  JobRunner jobs_{this, &jpeg_};
  EventThread thread_;
};
static_assert(kServiceProcThreads == JpegStage::kThreads + JobRunner::kThreads + 1,
              "the threads of jpeg_, jobs_ and thread_, as service_module.h tells hosts");

}  // namespace vxcam
