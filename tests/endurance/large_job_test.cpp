// The phone has a 32-bit address space, and the ARM build shows whether its largest pictures fit.
#include <chrono>

#include "tests/support/log_recorder.h"
#include "tests/support/measure.h"
#include "tests/support/scenes.h"
#include "tests/support/service_host.h"

namespace vxcam {
namespace {

constexpr int kWidth = 4608;
constexpr int kHeight = 3456;

// The five jobs together took 53 s under the emulator beside other work, but one job alone took
// over 180 s on a busy machine: some four times that, within the program's own limit of 1,260 s.
constexpr std::chrono::seconds kJobLimit = std::chrono::minutes(15);

TEST(LargeJob, SixteenMegapixelsOfEachTypeComplete) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a question of address space, which the sanitizers distort";
#endif
  const test::TestPlane tile = test::TexturedPlane(kWidth / 4, kHeight / 4, 1);
  Picture scene(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) test::LumaOf(scene).At(x, y) = tile.At(x / 4, y / 4);
  }
  const struct {
    uint32_t type;
    int frames;
    int upscale;
  } cases[] = {{kServiceJobDenoise, 4, 1},
               {kServiceJobHdr, 3, 1},
               {kServiceJobSuperPhoto, 10, 1},
               {kServiceJobSuperPhotoShortQueue, 5, 2},
               {kServiceJobCopy, 1, 1}};
  for (const auto& [type, frames, upscale] : cases) {
    const test::LogRecorder log;
    test::TestJob job = {type, std::vector(frames, scene.frame())};
    job.settings.quality = 50;
    job.settings.watermark.text[0] = 'A';
    if (type == kServiceJobHdr) {
      job.settings.area.hdr = {.beautify = 1, .beauty_level = 5};
    } else if (type != kServiceJobDenoise) {
      job.settings.area.superphoto = {
          .beautify = 1, .beauty_level = 5, .upscale = uint32_t(upscale)};
    }
    const std::optional<Picture> result = test::ServiceHost::Run(job, kJobLimit);
    ASSERT_TRUE(result) << type;
    EXPECT_EQ(result->width, kWidth * upscale);
    EXPECT_GT(test::Deviation(test::LumaOf(*result).Crop({1000, 1000, 500, 500})), 30) << type;
    // A step that fails still gives a picture, so only the log can tell.
    for (const char* step : {"still_denoise", "hdr", "superphoto", "fb", "watermark", "module"}) {
      EXPECT_EQ(log.Count(std::string(step) + " failed"), 0) << type << " " << step;
    }
  }
}

}  // namespace
}  // namespace vxcam
