// How frames get into a client's open job: by reference, or by copy on one of three threads.
#include <algorithm>
#include <climits>

#include "framework/core/frame.h"
#include "framework/service/client.h"

namespace vxcam {
namespace {

constexpr const char* kLogTag = ServiceClient::kLogTag;

constexpr uint32_t kCopy = 0;
constexpr EventRow kCopyEvents[] = {{kCopy, image_copy, false, sizeof(service_frame_copy_t)}};

MallocPtr<camera_image_t[]> CloneDescriptor(const camera_image_t& frame) {
  auto clone = TryCalloc<camera_image_t>(1);
  if (clone) clone[0] = frame;
  return clone;
}

void ReportCopied(const service_frame_copy_t& copy) {
  if (copy.done) copy.done(copy.source, copy.cookie);
  std::free(copy.source);
}

}  // namespace

void ServiceClient::add_image(service_add_image_t* request) {
  if (!request) return VX_LOGE("%s: param is null", __func__);
  const int slot = SlotOf(nullptr);
  if (job_ && slot < 0) return VX_LOGE("%s: add image failed", __func__);

  const bool by_reference = request->user_buffer != nullptr;
  // Nothing reads a frame that does not fit its buffer: not the copy, and no step of the job.
  const char* misfit = job_ ? FrameMisfit(request->frame) : nullptr;
  const bool attached =
      job_ && !misfit && !giving_back() &&
      (by_reference ? AttachByReference(*request, slot) : AttachByCopy(*request, slot));
  if (attached && !by_reference) return;  // the host hears when the copy is complete

  if (misfit) {
    VX_LOGE("%s: frame refused: %s", __func__, misfit);
  } else if (giving_back()) {
    VX_LOGW("%s: the client was ended from a callback: frame given back", __func__);
  } else if (!attached) {
    VX_LOGE("%s: %s", __func__, job_ ? "no free buf" : "job is null");
  }
  if (request->done) request->done(&request->frame, request->cookie);
  if (!attached && by_reference && request->release) request->release(request->user_buffer);
}

bool ServiceClient::AttachByReference(const service_add_image_t& request, int slot) {
  if (request.user_buffer != request.frame.buffer) {
    VX_LOGW("add_image: user buffer and input buffer are not the same");
  }
  auto frame = CloneDescriptor(request.frame);
  if (!frame) return false;
  frame[0].buffer = nullptr;  // not ours to free
  job_->frames[slot] = frame.release();
  job_->user_buffers[slot] = {request.user_buffer, request.release};
  return true;
}

bool ServiceClient::AttachByCopy(const service_add_image_t& request, int slot) {
  const std::optional<camera_image_t> layout = PackedLayout(request.frame);
  if (!layout || layout->total_size > job_->bytes_per_frame) return false;
  FrameCopy placed = PlaceCopy(request.frame, *layout, job_->bytes_per_frame);
  auto source = CloneDescriptor(request.frame);
  auto destination = CloneDescriptor(placed.frame);
  if (!placed.pixels || !source || !destination) return false;

  placed.pixels.release();  // the job's now, as its frame's buffer
  job_->frames[slot] = destination.release();

  service_frame_copy_t copy = {source.release(), job_->frames[slot], request.done, request.cookie};
  EventThread* copier = LeastLoadedCopyThread();
  if (!copier || !copier->Send(kCopy, copy)) {
    CopyFrame(*copy.source, *copy.destination);
    add_image_done(&copy, this);
  }
  return true;
}

int ServiceClient::SlotOf(const camera_image_t* frame) const {
  for (int slot = 0; job_ && slot < kServiceMaxFrames; ++slot) {
    if (job_->frames[slot] == frame) return slot;
  }
  return -1;
}

void ServiceClient::StartCopyThreads() {
  for (EventThread& copier : copy_threads_) {
    copier.Stop();
    if (!copier.Start("vxcam_copy", kCopyEvents, this)) VX_LOGE("init_job: failed to init thread");
  }
}

// Every frame attached is complete afterwards.
void ServiceClient::StopCopyThreads() {
  for (EventThread& copier : copy_threads_) copier.Stop();
}

EventThread* ServiceClient::LeastLoadedCopyThread() {
  EventThread* best = nullptr;
  int least = INT_MAX;
  for (EventThread& copier : copy_threads_) {
    const int load = copier.pending() + copier.busy();
    if (copier.running() && load < least) {
      best = &copier;
      least = load;
    }
  }
  return best;
}

}  // namespace vxcam

using namespace vxcam;

void image_copy(void* record, void* client) {
  if (!record || !client) return VX_LOGE("%s: priv data is null", __func__);
  const auto& copy = *static_cast<service_frame_copy_t*>(record);
  CopyFrame(*copy.source, *copy.destination);
  // The copy's own event takes the report to the client's thread, where the host hears of its
  // frame, and needs no memory there. The client's thread takes it while the job is open, as every
  // end of a job waits for its copies. Called otherwise, this asks for memory, and where the
  // client's thread cannot take the report, better that the host hears on this thread than waits
  // for its frame for ever.
  EventThread& client_thread = static_cast<ServiceClient*>(client)->thread();
  if (EventThread::HandOn(client_thread, kServiceAddImageDone)) return;
  if (!client_thread.Send(kServiceAddImageDone, copy)) ReportCopied(copy);
}

void add_image_done(void* record, void* client) {
  if (!record || !client) return VX_LOGE("%s: priv data is null", __func__);
  const auto& copy = *static_cast<service_frame_copy_t*>(record);
  const auto& owner = *static_cast<ServiceClient*>(client);
  // If the job has been started or discarded since, the destination may be gone.
  if (const int slot = owner.SlotOf(copy.destination); slot >= 0) {
    VX_LOGI("%s: buf (%d, %p)", __func__, slot, copy.destination->buffer);
  } else {
    VX_LOGI("%s: copied for a job since %s", __func__,
            owner.last_job_started() ? "started" : "discarded");
  }
  ReportCopied(copy);
}
