// How a client opens a job, fills in its settings, and starts or discards it.
#include <algorithm>

#include "framework/service/admission.h"
#include "framework/service/client.h"

namespace vxcam {
namespace {

// Any other would run as a copy of frame 0.
constexpr bool IsJobType(uint32_t type) { return type <= kServiceJobVdHdr; }

}  // namespace

void ServiceClient::create_job(service_create_job_t* request) {
  if (!request || !request->rc) return VX_LOGE("%s: param is null", __func__);
  *request->rc = -1;
  if (job_) return VX_LOGE("%s: previous job unfinished", __func__);
  if (!IsJobType(request->type)) {
    return VX_LOGE("%s: unknown job type %u", __func__, request->type);
  }
  if (!serving_proc()) return VX_LOGE("%s: not connected to the service proc", __func__);
  // Until the move into admission_ below, the local holds the place and the counted bytes, so a
  // failed allocation gives both up on return.
  Admission admitted = Admission::Admit(request->type, serving_proc());
  if (!admitted) return;
  job_.reset(TryNew<service_job_t>().release());
  if (!job_) return VX_LOGE("%s: malloc job failed", __func__);
  job_->type = request->type;
  admission_ = std::move(admitted);
  *request->rc = 0;
}

void ServiceClient::init_job(service_job_init_t* settings) {
  // A void init_job leaves the job as it was, and if it had said no bytes yet, of none.
  struct VoidUnlessTaken {
    Admission& admission;
    bool taken = false;
    ~VoidUnlessTaken() {
      if (!taken) admission.DeclareVoid();
    }
  } outcome{admission_};
  // This and each later return before taken is set runs the guard's destructor, so no refusal
  // leaves the job counting its provisional quarter of the limit.
  if (!settings) return VX_LOGE("%s: param is null", __func__);
  if (settings->frame_count > kServiceMaxFrames) {
    return VX_LOGE("%s: num_src_img is invalid", __func__);
  }
  // Each copied frame takes bytes_per_frame, whatever it holds.
  if (uint64_t{settings->frame_count} * settings->bytes_per_frame > BufferedBytesLimit()) {
    // The product is widened first: two frames of 2147483648 bytes make 4294967296, which would
    // wrap to 0 in 32 bits and pass.
    return VX_LOGE("%s: the frames pass the limit on held bytes: %u x %u", __func__,
                   settings->frame_count, settings->bytes_per_frame);
  }
  if (!job_) return VX_LOGE("%s: job is null", __func__);
  // The output is counted along with the frames: a super photo of 3 frames of 12000000 bytes at
  // upscale 2 counts 36000000 + 12000000 * 4 = 84000000.
  const uint64_t bytes = JobRunner::BytesToHold(job_->type, *settings);
  if (!admission_.Declare(bytes)) {
    return VX_LOGE(
        "%s: the jobs admitted hold more than the limit on held bytes already: %llu more "
        "are not taken",
        __func__, static_cast<unsigned long long>(bytes));
  }
  outcome.taken = true;
  std::ranges::copy(settings->sensor_name, job_->sensor_name);
  std::ranges::copy(settings->prefix, job_->prefix);
  job_->frame_count = settings->frame_count;
  job_->bytes_per_frame = settings->bytes_per_frame;
  job_->thumbnail_width = settings->thumbnail_width;
  job_->thumbnail_height = settings->thumbnail_height;
  job_->rotation = settings->rotation;
  job_->quality = settings->quality;
  job_->watermark = settings->watermark;
  job_->area = settings->area;
  StartCopyThreads();
}

// Takes over the four blocks: they are freed here without a job, and otherwise with the job or by
// the process that takes it.
void ServiceClient::add_exif(service_exif_t* exif) {
  if (!exif) return VX_LOGE("%s: param is null", __func__);
  if (!job_) {
    VX_LOGE("%s: job is null", __func__);
    return FreeExif(*exif);
  }
  for (const auto block : {&service_exif_t::exif, &service_exif_t::extra_exif,
                           &service_exif_t::debug_params, &service_exif_t::metadata}) {
    uint8_t* old = job_->exif.*block;
    if (old) VX_LOGE("%s: exif data is not null", __func__);
    // The same block sent again is kept, as it is stored again below; a null entry frees the
    // earlier block and leaves none.
    if (old != exif->*block) std::free(old);
  }
  job_->exif = *exif;
}

void ServiceClient::start_job() {
  // Before anything else looks at the job, as copies still under way write into its frames.
  StopCopyThreads();
  if (!job_) return VX_LOGD("%s: job is null (cenceled?)", __func__);
  if (giving_back()) {
    VX_LOGW("%s: the client was ended from a callback: the job is discarded", __func__);
    return DiscardOpenJob();
  }
  last_job_started_ = HandOverJob();
  if (last_job_started_) {
    delete job_.release();  // only the record: what it owned is the process's now
    admission_.Release();
  } else {
    VX_LOGE("%s: failed to start job", __func__);
    job_.reset();
    admission_ = {};
  }
}

// True once the process owns the job; on false everything still belongs to this client, and
// start_job discards it.
bool ServiceClient::HandOverJob() {
  // Must equal the declared count exactly: with 3 declared, 2 or 4 attached frames both fail.
  const uint32_t attached = kServiceMaxFrames - std::ranges::count(job_->frames, nullptr);
  int rc = -1;
  if (attached != job_->frame_count) {
    VX_LOGE("start_job: add image failed");
  } else if (!job_->exif.exif) {
    VX_LOGE("start_job: exif is null");
  } else if (!proc()) {
    VX_LOGE("start_job: service_proc is NULL");
  } else if (!admission_.MoveTo(proc())) {
    VX_LOGE("start_job: the service proc joined since has no place for the job");
  } else if (!proc_->Send(kServiceProcStartJob, {.start_job = {this, job_.get(), &rc}})) {
    // rc is still -1 here; a Send that succeeds counts only if the process has also set rc to 0.
    VX_LOGE("start_job: the service proc is being torn down");
  }
  return rc == 0;
}

void ServiceClient::cancel_job() {
  VX_LOGI("%s", __func__);
  DiscardOpenJob();
}

void ServiceClient::DiscardOpenJob() {
  StopCopyThreads();
  // Only for a job that was open: a cancel that follows a start must not turn "started" into
  // "discarded" for copy reports still queued.
  if (job_) last_job_started_ = false;
  job_.reset();
  admission_ = {};
}

}  // namespace vxcam
