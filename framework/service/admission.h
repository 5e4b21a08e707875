// Whether the device can afford one more job, and what an admitted job holds until it starts.
#pragma once

#include "framework/service/process.h"

namespace vxcam {

// A job that create_job has admitted and that has not started: its place among the unfinished jobs
// of the process that admitted it, and from init_job on the bytes of its frames. Every admission
// and every reservation is decided under one lock over what all jobs hold, so that each sees every
// job admitted before it, whichever client admitted it. Ending it gives both up; once the process
// has taken the job (JobRunner::Submit), Release leaves them to the job.
class Admission {
 public:
  Admission() = default;
  Admission(Admission&& other) noexcept { swap(other); }
  Admission& operator=(Admission&& other) noexcept {
    Admission(std::move(other)).swap(*this);
    return *this;
  }
  ~Admission();

  // Weighs the battery, the places taken in `proc`, which may be null, and the bytes held by every
  // process, and logs the figures. Empty when the job is refused.
  static Admission Admit(uint32_t type, ServiceProc* proc);

  explicit operator bool() const { return proc_ != nullptr; }

  // Counts `bytes` for the job's frames in place of those counted so far. False, changing nothing,
  // where the other jobs hold more than the limit already: jobs admitted alongside this one may
  // have brought them there since its admission. So a job is taken only while the bytes held are
  // within the limit, as create_job takes one, whatever the timing of the clients.
  [[nodiscard]] bool Reserve(uint64_t bytes);

  // Moves the place to `proc`, where the client has joined another process since the admission.
  // False where `proc` has no place left.
  [[nodiscard]] bool MoveTo(ServiceProc* proc);

  // The process has taken over the job's place and bytes.
  void Release();

 private:
  void swap(Admission& other) noexcept {
    std::swap(proc_, other.proc_);
    std::swap(bytes_, other.bytes_);
    std::swap(places_, other.places_);
  }

  ServiceProc::Reference proc_;
  uint64_t bytes_ = 0;
  int places_ = 0;  // that the job's type allows in a process, its own among them
};

// The bytes that the frames of unfinished jobs may hold, by the device's memory.
uint32_t BufferedBytesLimit();

}  // namespace vxcam
