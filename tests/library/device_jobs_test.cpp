// Jobs whose steps run in the device's libraries, through the built shared library.
#include "tests/support/measure.h"
#include "tests/support/scenes.h"
#include "tests/support/service_host.h"
#include "vxcam/hdr_module.h"

namespace vxcam::test {
namespace {

// `frames` owns the pixels that the job's images point at, so it has to live until Run returns. A
// job without a result makes value() throw, which fails the test.
Picture RunBurst(TestJob job, const std::vector<Picture>& pictures) {
  std::vector<TestFrame> frames;
  for (const Picture& picture : pictures)
    job.frames.push_back(frames.emplace_back(picture, 16, 4).image());
  return ServiceHost::Run(job).value();
}

// Luma only. Another seed gives other noise, which a merge of several frames can average away.
Picture Noisy(Picture picture, uint32_t seed) {
  AddNoise(LumaOf(picture), 12, seed);
  return picture;
}

double NoiseOf(const Picture& picture, const Picture& clean) {
  // The watermark is drawn in the bottom rows, so the last 32 are left out of the measure.
  const FbRect above_text = {0, 0, clean.width, clean.height - 32};
  return RmsDifference(LumaOf(picture).Crop(above_text), LumaOf(clean).Crop(above_text));
}

TEST(DenoiseJob, HalvesTheNoiseOfFourFramesAndDrawsTheWatermark) {
  const Picture clean = Portrait();
  const std::vector burst = {Noisy(clean, 1), Noisy(clean, 2), Noisy(clean, 3), Noisy(clean, 4)};
  const Picture result = RunBurst(
      {.type = kServiceJobDenoise, .settings = {.sensor_name = "imx298", .watermark = {"T"}}},
      burst);
  // The mean of four independent noises has half the deviation of one; 0.6 leaves some room.
  EXPECT_LT(NoiseOf(result, clean), 0.6 * NoiseOf(burst[0], clean));

  std::string dots;  // three pixels each
  // Samples five rows, 26, 23, 20, 17 and 14 above the bottom edge, at seven columns from 1 to 19.
  // The expected string is those rows in turn, a blank one and then a T.
  for (int y = clean.height - 26; y < clean.height - 12; y += 3, dots += ' ') {
    for (int x = 1; x < 21; x += 3) dots += LumaOf(result).At(x, y) > 127 ? '#' : '.';
  }
  EXPECT_EQ(dots, "....... .#####. ...#... ...#... ...#... ");
}

TEST(BeautyStep, SoftensTheResultWithEitherModule) {
  const Picture flat(320, 240);
  const auto noise_with = [&](uint32_t beautify, uint32_t use_video_beauty) {
    TestJob job = {.type = kServiceJobSuperPhoto, .settings = {.sensor_name = "imx179"}};
    job.settings.area.superphoto = {.beautify = beautify,
                                    .beauty_level = use_video_beauty ? 8u : 80u,
                                    .upscale = 1,
                                    .use_video_beauty = use_video_beauty};
    Picture scene = flat;
    CopyPlane(RandomPlane(320, 240, 1, 64, 192), LumaOf(scene));
    // The same noisy scene twice: averaging equal frames removes nothing, so what the beauty step
    // softens shows against the plain run.
    return NoiseOf(RunBurst(job, {scene, scene}), flat);
  };
  const double plain = noise_with(0, 0);
  EXPECT_LT(noise_with(1, 0), 0.8 * plain);
  EXPECT_LT(noise_with(1, 1), 0.8 * plain);
}

TEST(HdrJob, EachTypeMergesInItsOwnWay) {
  const auto exposure = [](double gain) {
    Picture picture = Portrait();
    // The span ends where the chroma begins, so only luma is scaled. A value of 200 becomes 50,
    // 255 (capped) and 200 in the three exposures.
    for (uint8_t& y : std::span(picture.luma(), picture.chroma())) y = std::min(y * gain, 255.0);
    return picture;
  };
  const std::vector burst = {exposure(0.25), exposure(2), exposure(1)};
  const auto merge = [&](uint32_t type) {
    TestJob job = {.type = kServiceJobHdr};
    job.settings.area.hdr = {.hdr_type = type};
    return RunBurst(job, burst);
  };
  const Picture own = merge(0), devices = merge(kHdrTypeDeviceLibrary);

  Picture blend = burst[2];
  for (int i = 0; i < blend.width * blend.height; ++i) {
    // Weights of 1, 1 and 2, rounded: a luma of 100 gives (25 + 200 + 200 + 2) / 4 = 106. The
    // chroma needs no blending, as the exposures share it.
    blend.bytes[i] = (burst[0].bytes[i] + burst[1].bytes[i] + 2 * burst[2].bytes[i] + 2) / 4;
  }
  EXPECT_GE(Psnr(LumaOf(devices), LumaOf(blend)), 40);
  EXPECT_GE(Psnr(ChromaOf(devices), ChromaOf(blend)), 40);
  // The other merge must differ clearly from that blend, and its brightness must lie between those
  // of the dark and the bright frame.
  EXPECT_LT(Psnr(LumaOf(own), LumaOf(blend)), 30);
  EXPECT_GT(Mean(LumaOf(own)), 2 * Mean(LumaOf(burst[0])));
  EXPECT_LT(Mean(LumaOf(own)), Mean(LumaOf(burst[1])));
}

}  // namespace
}  // namespace vxcam::test
