#include "framework/service/job_runner.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

#include "framework/core/frame.h"
#include "framework/service/host_post_process.h"
#include "framework/service/job_share.h"
#include "platform/log.h"
#include "vxcam/hdr_module.h"

namespace vxcam {
namespace {

constexpr const char* kLogTag = kServiceProcLogTag;

constexpr int kBackgroundNice = 10;
constexpr uint32_t kMaxUpscale = 4;
constexpr useconds_t kPauseAfterFailedMergeUs = 150'000;

uint64_t BytesOf(const service_job_t& job) {
  return uint64_t{job.frame_count} * job.bytes_per_frame;
}

void job_done(service_job_t* job) {
  for (const camera_image_t* frame : job->frames) {
    if (frame) VX_LOGI("%s: free buf %p", __func__, frame->buffer);
  }
  for (const service_user_buffer_t& user : job->user_buffers) {
    if (user.buffer && user.release) VX_LOGI("%s: release userbuf %p", __func__, user.buffer);
  }
  // First, so that a host that offers a job as soon as its buffers are back is not refused.
  FreeBytes(BytesOf(*job));
  DiscardJob()(job);
}

using RunningJob = std::unique_ptr<service_job_t, decltype(&job_done)>;

bool IsSuperPhoto(uint32_t type) {
  return type == kServiceJobSuperPhoto || type == kServiceJobSuperPhotoShortQueue;
}

uint32_t UpscaleFor(uint32_t type, const service_job_area_t& area) {
  return IsSuperPhoto(type) ? std::clamp(area.superphoto.upscale, 1u, kMaxUpscale) : 1;
}

uint32_t UpscaleOf(const service_job_t& job) { return UpscaleFor(job.type, job.area); }

uint64_t Counted(uint32_t type, uint32_t frames, uint32_t bytes_per_frame,
                 const service_job_area_t& area) {
  const uint64_t upscale = UpscaleFor(type, area);
  return uint64_t{frames} * bytes_per_frame + bytes_per_frame * upscale * upscale;
}

// Also corrects the factor in the job.
uint32_t CorrectUpscale(service_job_t& job) {
  const uint32_t factor = UpscaleOf(job);
  if (IsSuperPhoto(job.type) && job.area.superphoto.upscale != 1) {
    job.area.superphoto.upscale = factor;
    VX_LOGI("job_exe: image upscale %d", factor);
  }
  return factor;
}

// Laid out as the encoder reads it, and sized from that layout alone: frame 0's total_size may
// count less, for planes in blocks of their own, or more, for bytes that no plane holds. None where
// there is no picture to encode.
std::optional<camera_image_t> OutputLayout(const service_job_t& job, uint32_t upscale) {
  const camera_image_t first = job.frames[0] ? *job.frames[0] : camera_image_t{};
  std::optional<camera_image_t> layout = PackedLayout(first, upscale);
  if (layout && (layout->planes[0].width == 0 || layout->planes[0].height == 0)) layout.reset();
  return layout;
}

// What a failed HDR job shows, in whatever layout it lies. A burst for the device's library starts
// with its dark frame and has the normal exposure third; a reference of another picture size than
// frame 0's, and so the output's, gives way to frame 0.
const camera_image_t& UnmergedFrame(const service_job_t& job) {
  const camera_image_t& first = *job.frames[0];
  const camera_image_t* reference = job.frames[2];
  const bool usable =
      job.area.hdr.hdr_type == kHdrTypeDeviceLibrary && reference && SamePicture(*reference, first);
  return usable ? *reference : first;
}

}  // namespace

bool JobRunner::Start() {
  if (!post_process_thread_.Start("vxcam_svc_pp", kPostProcessEvents, this)) {
    VX_LOGE("service_proc_create: pp thread init fail");
    return false;
  }
  if (job_thread_.Start("vxcam_svc_job", kJobEvents, this)) return true;
  VX_LOGE("service_proc_create: job thread init fail");
  return false;
}

void JobRunner::Stop() {
  job_thread_.Stop();
  post_process_thread_.Stop();
}

uint64_t JobRunner::BytesToHold(const service_job_t& job) {
  return Counted(job.type, job.frame_count, job.bytes_per_frame, job.area);
}

uint64_t JobRunner::BytesToHold(uint32_t type, const service_job_init_t& settings) {
  return Counted(type, settings.frame_count, settings.bytes_per_frame, settings.area);
}

// The output is counted from the admission on, not from when it is lent, so that what waits to run
// is weighed with all that it will hold. A lent frame 0 may take more than bytes_per_frame.
bool JobRunner::Submit(const service_job_t& job) {
  auto copy = TryNew<service_job_t>(job);
  if (!copy) return false;
  const std::optional<camera_image_t> output = OutputLayout(job, UpscaleOf(job));
  const uint64_t output_bytes = output ? output->total_size : 0;
  const uint64_t counted = BytesToHold(job) - BytesOf(job);
  const auto priority =
      job.type == kServiceJobDenoise ? EventThread::kUrgent : EventThread::kNormal;
  HoldBytes(output_bytes);
  if (!job_thread_.Send(kRun, Handover{copy.get(), nullptr, output_bytes}, priority)) {
    FreeBytes(output_bytes);
    return false;
  }
  FreeBytes(counted);
  return copy.release();
}

void JobRunner::job_exe(Handover* handover) {
  const EventThread::WorkFor work(ServiceWork(proc_));
  ++at_work_;
  RunningJob job(handover->job, job_done);
  // Before the frames go back, so that a host that has them back finds the job off the thread.
  const struct LeaveWork {
    std::atomic<int>& at_work;
    ~LeaveWork() { --at_work; }
  } leave_work{at_work_};
  JobShare share(&places_, handover->output_bytes);
  // The user is waiting for a denoised picture; the other types yield to the preview.
  setpriority(PRIO_PROCESS, 0, job->type == kServiceJobDenoise ? 0 : kBackgroundNice);

  std::unique_ptr<JpegRequest> request = PrepareOutput(*job, std::move(share));
  if (!request) return;

  if (job->type == kServiceJobDenoise) {
    do_still_denoise(job.get(), proc_);
    Handover next = {job.release(), request.release(), 0};
    if (!post_process_thread_.Send(kRun, next)) do_post_process(&next);
  } else if (Develop(*job, request->output)) {
    Finish(*job, std::move(request));
  } else {
    usleep(kPauseAfterFailedMergeUs);
    jpeg_->GiveBack(request->encode.buffer);
  }
}

std::unique_ptr<JpegRequest> JobRunner::PrepareOutput(service_job_t& job, JobShare share) {
  auto request = TryNew<JpegRequest>(job, jpeg_);
  if (!request) {
    VX_LOGE("job_exe: failed to allocate output img");
    return nullptr;
  }
  request->share = std::move(share);
  const std::optional<camera_image_t> layout = OutputLayout(job, CorrectUpscale(job));
  if (!layout || !jpeg_->Borrow(*request, layout->total_size)) {
    VX_LOGE("job_exe: failed to allocate output buf");
    return nullptr;
  }
  request->output = *layout;
  PlaceFrame(request->output, request->encode.buffer);
  return request;
}

// The main step, then beautification. False when there is to be no picture.
bool JobRunner::Develop(service_job_t& job, camera_image_t& out) {
  // The buffer may still hold an earlier photograph, so frame 0 stands in for a missing result.
  const auto or_first_frame = [&](int rc) {
    if (rc != 0) CopyFrame(*job.frames[0], out);
  };
  const auto beautify = [&](const auto& area) {
    if (!area.beautify) return;
    do_face_beauty(&job, &out, proc_, &area.faces, area.beauty_level, area.beauty_extra);
  };

  switch (job.type) {
    case kServiceJobHdr:
      // Another frame than frame 0 may lie otherwise than the output, which frame 0 lays out.
      if (do_hdr(&job, &out, proc_) != 0) CopyPicture(UnmergedFrame(job), out);
      beautify(job.area.hdr);
      break;
    case kServiceJobSuperPhoto:
    case kServiceJobSuperPhotoShortQueue:
      if (const int rc = do_superphoto(&job, &out, proc_); rc != 0) {
        VX_LOGE("job_exe: rc = %d", rc);
        return false;
      }
      if (job.area.superphoto.beautify && job.area.superphoto.use_video_beauty == 1) {
        do_vfb(&job, &out, proc_);
      } else {
        beautify(job.area.superphoto);
      }
      break;
    case kServiceJobBlurless:
    case kServiceJobBlurlessAlternate:
      or_first_frame(do_blurless(&job, &out, proc_));
      beautify(job.area.superphoto);
      break;
    case kServiceJobVdHdr:
      or_first_frame(do_vdhdr(&job, &out, proc_));
      beautify(job.area.vdhdr);
      break;
    default:
      CopyFrame(*job.frames[0], out);
  }
  return true;
}

void JobRunner::do_post_process(Handover* handover) {
  const EventThread::WorkFor work(ServiceWork(proc_));
  VX_LOGI("%s: E", __func__);
  RunningJob job(handover->job, job_done);
  std::unique_ptr<JpegRequest> request(handover->request);

  switch (RunHostPostProcess(job->area.denoise, job->frames[0], &request->output)) {
    case PostProcessOutcome::kNotOffered:
      CopyFrame(*job->frames[0], request->output);
      [[fallthrough]];
    case PostProcessOutcome::kWritten:
      Finish(*job, std::move(request));
      break;
    case PostProcessOutcome::kRefused:
    case PostProcessOutcome::kTimedOut:  // once the timeout callback has returned, the host is done
      jpeg_->GiveBack(request->encode.buffer);
      VX_LOGE("%s: postprocess_cb fail/timeout. free jpeg params", __func__);
  }
  // The job's share before its frames, as in job_exe.
  request.reset();
  job.reset();
  VX_LOGI("%s: X", __func__);
}

void JobRunner::Finish(service_job_t& job, std::unique_ptr<JpegRequest> request) {
  do_watermark(&job, &request->output, proc_);
  jpeg_->Encode(std::move(request));
}

}  // namespace vxcam
