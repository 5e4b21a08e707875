// The service with its real jpeg module, among processing modules that the test scripts.
#pragma once

#include <functional>
#include <map>

#include "tests/support/log_recorder.h"
#include "tests/support/memory_cap.h"
#include "tests/support/service_host.h"
#include "vxcam/hdr_module.h"

namespace vxcam::test {

// The program's own memory: its tests peak at 296 MiB of address space in a plain build, and their
// allocations at some 1 MiB under a sanitizer or the emulator.
inline constexpr MemoryCap kServiceTestMemory = {
    .address_bytes = 640 * kMiB, .sanitized_bytes = 256 * kMiB, .emulated_bytes = 256 * kMiB};

class ServiceTest : public testing::Test {
 public:
  using Script = std::function<void(uint32_t event, void* param)>;

  // By name. The others cannot be made.
  static inline std::map<std::string, Script> modules;
  // By name, an event that the module does not take, as where its queue has no memory for it.
  static inline std::map<std::string, uint32_t> refusing;

 protected:
  static constexpr int kLevel = 70;

  ~ServiceTest() override {
    modules.clear();
    refusing.clear();
  }

  TestJob Job(uint32_t type, int frames = 1, bool by_reference = true) const {
    return {type, std::vector(frames, frame.image()), by_reference};
  }

  // Keeps the job thread in a job until the gate is opened.
  void BlockJobs(ServiceHost& host) {
    modules["hdr"] = [this](uint32_t, void*) {
      blocked.Add();
      gate.Await();
    };
    ASSERT_TRUE(host.Submit(Job(kServiceJobHdr)) && blocked.Await());
  }

  LogRecorder log;
  TestFrame frame{Picture(32, 16, kLevel), 16, 4};
  Tally blocked, gate;
};

// The luma of a flat picture.
inline int LevelOf(const ServiceHost::Stream& stream) { return DecodeJpeg(stream)->bytes[0]; }

inline void Paint(const camera_image_t& image, uint8_t level) {
  std::memset(image.planes[0].base, level, image.planes[0].size);
  std::memset(image.planes[1].base, 128, image.planes[1].size);
}

}  // namespace vxcam::test
