/*
 * Serves the C functions at the end with one shared, reference-counted back end. Requests become
 * events on thread_, whose handlers use clients_ without a lock; TearDown touches that list only
 * once the thread has stopped. start_job passes work to jobs_, and send_jpeg passes a client's
 * stream to jpeg_. TearDown ends the work, but the record goes with its last reference.
 */
#include "framework/service/process.h"

#include <algorithm>

#include "framework/service/admission.h"
#include "platform/log.h"

namespace vxcam {
namespace {

constexpr const char* kLogTag = kServiceProcLogTag;

ServiceProc* Unwrap(service_proc_t* proc) { return static_cast<ServiceProc*>(proc); }

}  // namespace

ServiceProc* ServiceProc::Create(void* owner) {
  ServiceProc* proc = TryNew<ServiceProc>(owner).release();
  if (!proc) {
    VX_LOGE("service_proc_create: service proc alloc failed");
  } else if (!proc->Start()) {
    // TearDown drops the self-reference, the only one so far, so the record is freed here and
    // Create returns null. Stages that never started are stopped too.
    std::exchange(proc, nullptr)->TearDown();
  }
  return proc;
}

bool ServiceProc::Start() {
  if (!jpeg_.Start() || !jobs_.Start()) return false;
  // Last, since the handlers on this thread feed both stages.
  if (thread_.Start("vxcam_svc_proc", kEvents, this)) return true;
  VX_LOGE("service_proc_create: event thread init fail");
  return false;
}

// Each stage is drained before the one that it feeds.
void ServiceProc::TearDown() {
  if (!alive_.exchange(false)) return;
  // Adopts the reference that references_ counted from the start, without adding one. It is
  // released on return, after the stages have stopped, and may then delete this.
  const Reference self(this);
  thread_.Stop();
  while (const auto client = clients_.TakeFirst()) {
    if (client->on_disconnect) client->on_disconnect(client->arg);
  }
  jobs_.Stop();
  jpeg_.Stop();
}

ServiceProc::Reference ServiceProc::Share() {
  ++references_;
  return Reference(this);
}

void ServiceProc::set_callback(service_callback_t* request) {
  if (!request) return VX_LOGE("%s: param is NULL", __func__);
  jpeg_.SetCallback(*request);
}

bool ServiceProc::Connect(const service_proc_connect_t& request) {
  bool listed = false;
  // The handler writes to this stack frame, so the event must stay Sync.
  return thread_.Send(kConnectAnswered, AnsweredConnect{request, &listed}) && listed;
}

bool ServiceProc::List(const service_proc_connect_t& request) {
  // A client already listed counts as success and keeps its first record, on_disconnect included.
  if (clients_.Find(request.client) || clients_.Add(request.client, request)) return true;
  VX_LOGE("connect: malloc failed");
  return false;
}

void ServiceProc::connect(service_proc_connect_t* request) {
  if (!request) return VX_LOGE("%s: param is NULL", __func__);
  List(*request);
}

void ServiceProc::connect_answered(AnsweredConnect* connect) {
  *connect->listed = List(connect->request);
}

void ServiceProc::disconnect(service_proc_disconnect_t* request) {
  if (!request) return VX_LOGE("%s: param is NULL", __func__);
  if (!clients_.Take(request->client)) VX_LOGE("%s: client is NULL", __func__);
  if (clients_.empty()) VX_LOGI("%s: no client connected", __func__);
}

void ServiceProc::send_jpeg(service_proc_send_jpeg_t* request) {
  if (!request) return VX_LOGE("%s: param is NULL", __func__);
  if (request->client != owner_ && !clients_.Find(request->client)) {
    // The stream came with the event, so a refusal frees it; otherwise PassOn takes it over.
    std::free(request->stream);
    return VX_LOGE("%s: fail to find client", __func__);
  }
  jpeg_.PassOn(request);
}

void ServiceProc::start_job(service_proc_start_job_t* request) {
  // Set before the other checks, so that each early return reports failure: an unlisted client
  // gets -1.
  if (request && request->rc) *request->rc = -1;
  if (!request || !request->rc || !request->job) return VX_LOGE("%s: param is NULL", __func__);
  if (!clients_.Find(request->client)) return VX_LOGE("%s: fail to find client", __func__);
  if (!jobs_.Submit(*request->job)) return VX_LOGE("%s: malloc failed", __func__);
  *request->rc = 0;
}

}  // namespace vxcam

using namespace vxcam;

service_proc_t* service_proc_create(void* owner) { return ServiceProc::Create(owner); }

void service_proc_destroy(service_proc_t* proc, void* client) {
  if (!proc || Unwrap(proc)->owner() != client) return VX_LOGE("%s: id incorrect", __func__);
  // Clears only this function's copy of the pointer; the caller's keeps its value.
  service_proc_clean_up(&proc);
}

void service_proc_clean_up(service_proc_t** proc) {
  if (proc && *proc) Unwrap(std::exchange(*proc, nullptr))->TearDown();
}

void service_proc_release(service_proc_t* proc) {
  if (proc) ServiceProc::Release()(Unwrap(proc));
}

void service_proc_send_event(service_proc_t* proc, uint32_t id, void* param) {
  if (proc) Unwrap(proc)->Send(id, static_cast<service_proc_param_t*>(param));
}

uint32_t service_proc_get_pending_job_cnt(service_proc_t* proc) {
  return proc ? Unwrap(proc)->waiting_jobs() : 0;
}

uint32_t service_proc_get_total_buf_size(service_proc_t* proc) {
  // Saturates rather than wraps: 5 GiB would be given as 4294967295, not as 1073741824.
  return proc ? uint32_t(std::min<uint64_t>(CountedBytes(), UINT32_MAX)) : 0;
}

uint32_t service_proc_get_max_buf_size() { return BufferedBytesLimit(); }
