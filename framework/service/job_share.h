// What started jobs hold, which admission weighs against its limits.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

namespace vxcam {

// The bytes that the jobs of every process hold: each job's frames from its init_job until they are
// freed, and its output from start_job until its stream has been taken or none will come.
uint64_t BufferedBytes();
void HoldBytes(uint64_t bytes);
void FreeBytes(uint64_t bytes);

// A started job's hold beyond its frames: its place among the unfinished jobs of its process, and
// the bytes of its output. Giving them up needs no lock: a count that only falls meanwhile leaves
// admission's decisions within the limits. It passes from stage to stage with the job, and is given
// up where the job ends: once the host's callback has returned with its stream, or where it gives
// none.
class JobShare {
 public:
  JobShare() = default;
  // Takes over what was counted for the job: its place from its admission, its output from its
  // start.
  JobShare(std::atomic<int>* unfinished, uint64_t output_bytes)
      : unfinished_(unfinished), output_bytes_(output_bytes) {}
  JobShare(JobShare&& other) noexcept
      : unfinished_(std::exchange(other.unfinished_, nullptr)),
        output_bytes_(std::exchange(other.output_bytes_, 0)) {}
  JobShare& operator=(JobShare&& other) noexcept {
    std::swap(unfinished_, other.unfinished_);
    std::swap(output_bytes_, other.output_bytes_);
    return *this;
  }
  ~JobShare() {
    FreeBytes(output_bytes_);
    if (unfinished_) --*unfinished_;
  }

 private:
  std::atomic<int>* unfinished_ = nullptr;
  uint64_t output_bytes_ = 0;
};

}  // namespace vxcam
