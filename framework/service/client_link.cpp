// How a client makes, finds, joins and leaves the shared process, whose lifetime process.h tells.
#include <algorithm>
#include <optional>

#include "framework/service/client.h"

namespace vxcam {
namespace {

constexpr const char* kLogTag = ServiceClient::kLogTag;

// Clients read one another's links under this mutex. Asking through events instead would deadlock
// two that ask at once. Held across a creation, it also lets only one process be made.
std::mutex g_link_mutex;

}  // namespace

ServiceProc::Reference ServiceClient::FindProc() {
  ServiceProc::Reference found;
  ForEachInstance([&](const ServiceClient& client) {
    if (!found && client.proc()) found = client.proc_->Share();
  });
  return found;
}

ServiceProc::Reference ServiceClient::Unlink() {
  const std::lock_guard lock(g_link_mutex);
  connected_ = false;
  return std::move(proc_);
}

void ServiceClient::create(service_result_t* result) {
  if (!result || !result->rc) return VX_LOGE("%s: param is null", __func__);
  *result->rc = -1;
  const std::lock_guard lock(g_link_mutex);
  if (FindProc()) return VX_LOGW("%s: service proc already created", __func__);
  if (!created_ || !created_->alive()) {
    ServiceProc* made = ServiceProc::Create(this);
    if (!made) return VX_LOGE("%s: thread init fail", __func__);
    created_ = made->Share();
  }
  proc_ = created_->Share();
  connected_ = false;
  *result->rc = 0;
}

// Its thread has ended, and no other client finds it any more.
ServiceClient::~ServiceClient() {
  if (created_) service_proc_destroy(created_.get(), this);
}

void ServiceClient::destroy() {
  const ServiceProc::Reference linked = Unlink();
  const ServiceProc::Reference created = std::move(created_);
  ServiceProc* proc = (created ? created : linked).get();
  if (!proc) return;
  // A host callback on a thread that the teardown waits for may be sending to this client.
  std::optional<EventThread::WaitFor> teardown;
  if (proc->owner() == this) teardown.emplace(thread(), ServiceWork(proc));
  service_proc_destroy(proc, this);
}

// A callback is set on the sender's thread: a job that any client starts after it has been sent
// goes to it, whatever this client's thread is still busy with.
bool ServiceClient::Take(uint32_t event, void* param) {
  if (event == kServiceSendJpeg) return PassOnStream(static_cast<service_send_jpeg_t*>(param));
  if (event != kServiceSetCallback) return Module::Take(event, param);
  SetCallback(static_cast<const service_callback_t*>(param));
  return true;
}

// Refused where the stream will reach no callback that the client could tell of: no live process,
// no memory for the copy, or a process that no longer takes requests.
bool ServiceClient::PassOnStream(service_send_jpeg_t* request) {
  bool passed = false;
  return thread().Send(kSendJpegAnswered, AnsweredStream{request, &passed}) && passed;
}

void ServiceClient::SetCallback(const service_callback_t* request) {
  if (!request) return VX_LOGE("set_callback: param is null");
  const std::lock_guard lock(g_link_mutex);
  if (proc()) proc_->SetCallback(*request);
}

void ServiceClient::connect(service_result_t* result) {
  if (!result || !result->rc) return VX_LOGE("%s: param is null", __func__);
  if (!proc()) {
    const std::lock_guard lock(g_link_mutex);
    proc_ = FindProc();
  }
  const service_proc_connect_t request = {this, service_proc_disconnect_callback, this};
  connected_ = proc_ && proc_->Connect(request);
  if (!proc_) {
    VX_LOGE("%s: no service proc found", __func__);
  } else if (!connected_) {
    VX_LOGE("%s: the service proc did not list the client", __func__);
  }
  *result->rc = connected_ ? 0 : -1;
}

void ServiceClient::disconnect() {
  if (const auto linked = Unlink()) linked->Send(kServiceProcDisconnect, {.disconnect = {this}});
}

void ServiceClient::send_jpeg(AnsweredStream* stream) {
  const service_send_jpeg_t* request = stream->request;
  if (!request || !request->buffer) return VX_LOGE("%s: param is null", __func__);
  if (!proc()) return VX_LOGE("%s: proc is null", __func__);
  VX_LOGI("%s: buf=%p, size=%d", __func__, request->buffer, request->size);
  auto copy = TryCalloc<uint8_t>(request->size);
  if (!copy) return VX_LOGE("%s: malloc failed", __func__);
  std::copy_n(static_cast<const uint8_t*>(request->buffer), request->size, copy.get());
  if (proc_->Send(kServiceProcSendJpeg, {.send_jpeg = {this, copy.get(), request->size}})) {
    copy.release();
    *stream->passed = true;
  } else {
    VX_LOGE("%s: the service proc is being torn down", __func__);
  }
}

ServiceProc::Reference ServiceClient::Link(camera_module_t* module) {
  ServiceProc::Reference linked;
  if (const Held client = Find(module)) client->thread().Send(kServiceGetProc, ProcQuery{&linked});
  return linked;
}

void ServiceClient::get_proc(ProcQuery* query) {
  if (query && query->proc && proc()) *query->proc = proc_->Share();
}

// By now the client may have joined a newer process.
void ServiceClient::disconnect_cb() {
  if (!proc()) Unlink();
}

}  // namespace vxcam

using namespace vxcam;

camera_module_t* init_vx_service_module() { return ServiceClient::init_module(); }

// The caller's reference is taken while the link is held, so no teardown comes between.
service_proc_t* getServiceProc(void*) {
  const std::lock_guard lock(g_link_mutex);
  return ServiceClient::FindProc().release();
}

service_proc_t* service_client_get_proc(camera_module_t* client) {
  return ServiceClient::Link(client).release();
}

void service_proc_disconnect_callback(void* client) {
  if (!client) return VX_LOGE("%s: priv is NULL", __func__);
  // The client may have been ended since it connected.
  ServiceClient::ForEachInstance([&](ServiceClient& instance) {
    if (&instance == client) instance.thread().Send(kServiceProcGone);
  });
}
