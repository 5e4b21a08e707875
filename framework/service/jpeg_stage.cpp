#include "framework/service/jpeg_stage.h"

#include "framework/core/teardown.h"
#include "platform/log.h"

namespace vxcam {
namespace {

constexpr const char* kLogTag = kServiceProcLogTag;

constexpr uint32_t kDefaultQuality = 98;
constexpr uint32_t kDefaultThumbnailWidth = 320;
constexpr uint32_t kDefaultThumbnailHeight = 240;

void ApplyDefaults(jpeg_encode_param_t& encode) {
  if (encode.quality == 0) {
    VX_LOGI("jpeg_encode: Using default JPEG quality");
    encode.quality = kDefaultQuality;
  }
  if (encode.rotation % 90 != 0 || encode.rotation > 270) {
    VX_LOGI("jpeg_encode: Using default JPEG rotation");
    encode.rotation = 0;
  }
  if (encode.thumbnail_width == 0 || encode.thumbnail_height == 0) {
    VX_LOGI("jpeg_encode: no thumbnail");
    encode.thumbnail_width = kDefaultThumbnailWidth;
    encode.thumbnail_height = kDefaultThumbnailHeight;
  }
}

}  // namespace

JpegRequest::JpegRequest(service_job_t& job, JpegStage* owner)
    : stage(owner),
      encode{.quality = job.quality,
             .rotation = job.rotation,
             .thumbnail_width = job.thumbnail_width,
             .thumbnail_height = job.thumbnail_height,
             .exif = std::exchange(job.exif, {}),
             .callback = on_jpeg_stream,
             .user_data = this,
             .image = &output} {}

bool JpegStage::Start() {
  jpeg_ = ModuleHandle<jpeg_param_t>("jpeg");
  if (!jpeg_) {
    VX_LOGE("service_proc_create: jpeg module init fail");
    return false;
  }
  // The encoder's library lends the jobs their output buffers, and takes them back at exit.
  Teardown::AwaitBeforeOpenLibrariesAtExit();
  if (thread_.Start("vxcam_svc_jpeg", kEvents, this)) return true;
  VX_LOGE("service_proc_create: jpeg thread init fail");
  return false;
}

void JpegStage::Stop() {
  thread_.Stop();
  jpeg_.reset();
  // The module has waited for every stream and called back for each request that it took, so a
  // request still owed is one that nothing will end but this.
  const std::lock_guard lock(mutex_);
  while (const auto request = owed_.TakeFirst()) {
    VX_LOGE("jpeg_encode: no stream came for %p", static_cast<void*>(request->get()));
  }
}

void JpegStage::SetCallback(service_callback_t callback) {
  const std::lock_guard lock(mutex_);
  callback_ = callback;
}

bool JpegStage::Deliver(void* jpeg, uint32_t size) {
  std::unique_lock lock(mutex_);
  const service_callback_t host = callback_;
  lock.unlock();
  const EventThread::WorkFor work(ServiceWork(proc_));
  if (host.callback) host.callback(jpeg, size, host.cookie);
  return host.callback != nullptr;
}

// Not on the process's thread, which a client's start_job waits for, and to which the callback
// may send.
void JpegStage::PassOn(service_proc_send_jpeg_t* request) {
  if (EventThread::HandOn(thread_, kPassOn)) return;
  VX_LOGE("send_jpeg: the stream cannot be passed on");
  std::free(request->stream);
}

void JpegStage::send_jpeg(service_proc_send_jpeg_t* passed) {
  const MallocPtr<void> stream(passed->stream);
  if (!Deliver(stream.get(), passed->size)) VX_LOGE("%s: jpeg_cb is NULL", __func__);
}

bool JpegStage::Borrow(JpegRequest& request, uint32_t size) {
  jpeg_.Send(kJpegGetBuffer, {.get_buffer = {size, &request.encode.buffer}});
  return request.encode.buffer != nullptr;
}

void JpegStage::GiveBack(void* buffer) {
  jpeg_.Send(kJpegReleaseBuffer, {.release_buffer = {buffer}});
}

void JpegStage::Encode(std::unique_ptr<JpegRequest> request) {
  Handover handover = {request.release()};
  if (!thread_.Send(kEncode, handover)) jpeg_encode(&handover);
}

void JpegStage::jpeg_encode(Handover* handover) {
  std::unique_ptr<JpegRequest> request(handover->request);
  jpeg_param_t param = {.encode = request->encode};
  ApplyDefaults(param.encode);

  std::unique_lock lock(mutex_);
  const bool owed = owed_.Add(handover->request, std::move(request));
  lock.unlock();
  if (!owed) {
    VX_LOGE("%s: malloc failed for the list of streams owed", __func__);
    return GiveBack(param.encode.buffer);
  }
  // Called back also where no stream comes, so that the request and its share end then.
  if (jpeg_.Send(kJpegEncodeImageOrNone, param)) return;
  VX_LOGE("%s: the jpeg module did not take the request", __func__);
  GiveBack(param.encode.buffer);
  Retire(handover->request);
}

void JpegStage::Retire(JpegRequest* request) {
  const std::lock_guard lock(mutex_);
  owed_.Take(request);
}

}  // namespace vxcam

using namespace vxcam;

void on_jpeg_stream(void* jpeg, uint32_t size, void* user_data) {
  auto* request = static_cast<JpegRequest*>(user_data);
  if (!request) return VX_LOGE("%s: user_data is null", __func__);
  if (!request->stage) return VX_LOGE("%s: proc is null", __func__);
  // A stream of no bytes is none: the encode failed, and the jpeg module has said so.
  if (jpeg && size > 0 && !request->stage->Deliver(jpeg, size)) {
    VX_LOGE("%s: jpeg_cb is NULL", __func__);
  }
  VX_LOGI("%s: free debug_params %p", __func__, request->encode.exif.debug_params);
  VX_LOGI("%s: free metadata %p", __func__, request->encode.exif.metadata);
  request->stage->Retire(request);
}
