// The library's threads have stacks of their own size. A thread started without one takes the size
// that its caller's limit sets (ulimit -s), which may be a few kilobytes.
#include <pthread.h>

#include "tests/support/scenes.h"
#include "tests/support/service_host.h"
#include "vxcam/hdr_module.h"

namespace vxcam::test {
namespace {

// While it lives, a thread started without a stack size of its own gets `bytes`: what a caller's
// limit of that many gives, for the C library reads the limit once, at start, for this default.
class CallersStackLimit {
 public:
  explicit CallersStackLimit(size_t bytes) {
    pthread_getattr_default_np(&saved_);
    pthread_attr_t small;
    pthread_getattr_default_np(&small);
    pthread_attr_setstacksize(&small, bytes);
    EXPECT_EQ(pthread_setattr_default_np(&small), 0);
    pthread_attr_destroy(&small);
  }
  CallersStackLimit(const CallersStackLimit&) = delete;
  ~CallersStackLimit() {
    pthread_setattr_default_np(&saved_);
    pthread_attr_destroy(&saved_);
  }

 private:
  pthread_attr_t saved_;
};

// ThreadSanitizer takes some 770 KB of each thread's stack for its own state: no thread of less
// starts at all, the test's own included.
#if defined(__SANITIZE_THREAD__)
constexpr size_t kSanitizerStackBytes = size_t{1} << 20;
#else
constexpr size_t kSanitizerStackBytes = 0;
#endif

// The jobs whose steps go deepest, on the service's threads, its modules', their engines' bands
// and pools, and the encoder's. A thread that took the caller's 64 KB would end the program.
TEST(LibraryThreads, RunTheDeepestJobsWhateverTheCallersStackLimit) {
  const CallersStackLimit caller(kSanitizerStackBytes + (64 << 10));
  const Picture portrait = Portrait();
  std::vector<TestFrame> frames;
  std::vector<camera_image_t> images;
  for (const double gain : {0.5, 1.5, 1.0}) {
    Picture exposure = portrait;
    for (uint8_t& y : std::span(exposure.luma(), exposure.chroma())) y = std::min(y * gain, 255.0);
    images.push_back(frames.emplace_back(exposure, 16, 4).image());
  }

  TestJob superphoto = {.type = kServiceJobSuperPhoto, .frames = images};
  superphoto.settings.area.superphoto = {.beautify = 1, .beauty_level = 80, .upscale = 2};
  TestJob video_beauty = {.type = kServiceJobSuperPhotoShortQueue, .frames = images};
  video_beauty.settings.area.superphoto = {
      .beautify = 1, .beauty_level = 8, .upscale = 1, .use_video_beauty = 1};
  TestJob hdr = {.type = kServiceJobHdr, .frames = images};
  hdr.settings.area.hdr = {.beautify = 1, .beauty_level = 80};
  TestJob device_hdr = {.type = kServiceJobHdr, .frames = images};
  device_hdr.settings.area.hdr = {.hdr_type = kHdrTypeDeviceLibrary};
  const TestJob denoise = {.type = kServiceJobDenoise,
                           .frames = images,
                           .settings = {.sensor_name = "imx298", .watermark = {"T"}}};
  const struct {
    const char* name;
    TestJob job;
  } jobs[] = {{"superphoto", superphoto},
              {"superphoto with video beauty", video_beauty},
              {"hdr", hdr},
              {"the device's hdr", device_hdr},
              {"denoise", denoise}};
  for (const auto& [name, job] : jobs) {
    SCOPED_TRACE(name);
    const std::optional<Picture> result = ServiceHost::Run(job);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->width, portrait.width * (job.type == kServiceJobSuperPhoto ? 2 : 1));
  }
}

}  // namespace
}  // namespace vxcam::test
