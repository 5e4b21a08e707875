// Whether the device can afford one more job, and what an admitted job holds until it starts.
#pragma once

#include "framework/service/process.h"

namespace vxcam {

// A job that create_job has admitted and that has not started: its place among the unfinished jobs
// of the process that admitted it, and from init_job on the bytes that it will hold. Admissions are
// decided under one lock over what all jobs hold, and none while an admitted job has yet to say
// its bytes, so that each sees every job admitted before it, whichever client admitted it, and the
// bytes held pass the limit by no more than the last job admitted, whatever the clients' timing.
// Ending it gives both up; once the process has taken the job (JobRunner::Submit), Release leaves
// them to the job.
class Admission {
 public:
  Admission() = default;
  Admission(Admission&& other) noexcept { swap(other); }
  Admission& operator=(Admission&& other) noexcept {
    Admission(std::move(other)).swap(*this);
    return *this;
  }
  ~Admission();

  // Weighs the battery, the places taken in `proc`, which may be null, the bytes held by every
  // process and the admitted jobs that have yet to say theirs, and logs the figures. Empty when
  // the job is refused.
  static Admission Admit(uint32_t type, ServiceProc* proc);

  explicit operator bool() const { return proc_ != nullptr; }

  // Counts `bytes` (JobRunner::BytesToHold) for the job in place of those counted so far, and lets
  // other jobs be admitted again.
  void Declare(uint64_t bytes);
  bool declared() const { return declared_; }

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
    std::swap(declared_, other.declared_);
  }
  void EndUndeclared();

  ServiceProc::Reference proc_;
  uint64_t bytes_ = 0;
  int places_ = 0;  // that the job's type allows in a process, its own among them
  bool declared_ = false;
};

// The bytes that the frames of unfinished jobs may hold, by the device's memory.
uint32_t BufferedBytesLimit();

}  // namespace vxcam
