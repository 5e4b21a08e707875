// Runs started jobs, one at a time, up to the point where their output can be encoded.
#pragma once

#include "framework/core/event_thread.h"
#include "framework/service/jpeg_stage.h"

namespace vxcam {

// The frame bytes of all unfinished jobs, of whichever runner.
uint32_t BufferedBytes();

class JobRunner {
 public:
  JobRunner(service_proc_t* proc, JpegStage* jpeg) : proc_(proc), jpeg_(jpeg) {}

  [[nodiscard]] bool Start();

  // Every job submitted still runs.
  void Stop();

  // On success, takes over all that the job owns.
  [[nodiscard]] bool Submit(const service_job_t& job);

  int waiting_jobs() const { return job_thread_.pending(); }

 private:
  // The handler that receives it owns both.
  struct Handover {
    service_job_t* job;
    JpegRequest* request;
  };

  void job_exe(Handover* handover);
  void do_post_process(Handover* handover);

  std::unique_ptr<JpegRequest> PrepareOutput(service_job_t& job);
  [[nodiscard]] bool Develop(service_job_t& job, camera_image_t& out);
  void Finish(service_job_t& job, std::unique_ptr<JpegRequest> request);

  static constexpr uint32_t kRun = 0;
  static constexpr EventRow kJobEvents[] = {Async<&JobRunner::job_exe>(kRun)};
  static constexpr EventRow kPostProcessEvents[] = {Async<&JobRunner::do_post_process>(kRun)};

  service_proc_t* proc_;
  JpegStage* jpeg_;
  EventThread post_process_thread_;
  EventThread job_thread_;
};

}  // namespace vxcam
