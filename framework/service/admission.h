// Whether the device can afford one more job, and what an admitted job holds until it starts.
#pragma once

#include "framework/service/process.h"

namespace vxcam {

// A job that create_job has admitted and that has not started: its place among the unfinished jobs
// of the process that admitted it, and the bytes that it will hold. Until its init_job says them,
// it counts a quarter of the limit, so that clients admitted at once are weighed against one
// another and none waits for another's init_job. Each decision that lets the jobs count more, an
// admission or an init_job that says more than was counted, is taken under one lock over what all
// jobs count, and only where the other jobs count no more than the limit: the bytes counted then
// pass it by no more than the last job taken, whatever the clients' timing. Ending it gives both
// up; once the process has taken the job (JobRunner::Submit), Release leaves them to the job.
class Admission {
 public:
  Admission() = default;
  Admission(Admission&& other) noexcept { swap(other); }
  Admission& operator=(Admission&& other) noexcept {
    Admission(std::move(other)).swap(*this);
    return *this;
  }
  ~Admission();

  // Weighs the battery, the places taken in `proc`, which may be null, and the bytes that the jobs
  // of every process count, and logs the figures. Empty when the job is refused.
  static Admission Admit(uint32_t type, ServiceProc* proc);

  explicit operator bool() const { return proc_ != nullptr; }

  // Counts `bytes` (JobRunner::BytesToHold) for the job in place of those counted so far. False,
  // and the count unchanged, where that is more and the other jobs already hold more than the
  // limit.
  [[nodiscard]] bool Declare(uint64_t bytes);
  // An init_job is void: a job that has said no bytes yet counts none, one that has keeps its
  // count.
  void DeclareVoid() { EndUnsaid(); }

  // Moves the place to `proc`, where the client has joined another process since the admission.
  // False where `proc` has no place left. A place is checked and taken in one step (job_runner.h),
  // so this needs no lock.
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

  // What it counted before its init_job is given up, and it counts nothing until one is taken.
  void EndUnsaid();

  ServiceProc::Reference proc_;
  uint64_t bytes_ = 0;  // declared, or what it counts until it is
  int places_ = 0;      // that the job's type allows in a process, its own among them
  bool declared_ = false;
};

// The bytes that the frames of unfinished jobs may hold, by the device's memory.
uint32_t BufferedBytesLimit();

// What admission weighs: the bytes that jobs hold (job_share.h), and what the jobs that have yet
// to say theirs count.
uint64_t CountedBytes();

}  // namespace vxcam
