#include "modules/eis/gyro_stabilizer.h"

#include "modules/eis/stabilizer_tuning.h"
#include "platform/clock.h"
#include "platform/host/settings.h"
#include "tests/modules/eis/fixture.h"
#include "tests/support/scenes.h"

namespace vxcam::test {
namespace {

using GyroStabilizer = EisTest;

TEST(StabilizerTuning, FollowsDeviceSizeVariantAndRate) {
  const LogRecorder log;
  // A closed_up_height of 0 means that the tuning asks for no closing up. In this table only
  // variant 3 with a min_fps of 60000 gets a 60fps file, and two devices use files named after
  // another. 1600 x 900 at 80 percent is 1280 x 720, hence a 720p file.
  const struct {
    const char* device;
    uint32_t width, height, crop, variant, min_fps;
    std::string file;
    uint32_t closed_up_height;
  } cases[] = {{"Kerrow", 1280, 720, 80, 0, 0, "kerrow_vstab_db_720p_video_0", 0},
               {"Kerrow", 1600, 900, 80, 3, 0, "kerrow_vstab_db_720p_video_1", 720},
               {"Kerrow", 4268, 2400, 90, 1, 0, "kerrow_vstab_db_4k_video_1", 0},
               {"Vinlow", 2276, 1280, 84, 0, 60000, "vinlow_vstab_db_1080p_video_0", 1080},
               {"Brastel", 2400, 1350, 84, 0, 60000, "brastel_vstab_db_1080p_video_1_30fps", 1080},
               {"Q8831", 2134, 1200, 90, 3, 60000, "brastel_vstab_db_1080p_video_0_60fps", 1080},
               {"Q8831", 1920, 1440, 100, 3, 30000, "brastel_vstab_db_1080p_video_0_30fps", 1080},
               {"Q5512", 1280, 960, 100, 0, 60000, "q5512_vstab_db_720p_video_0_30fps", 720},
               {"Q5512", 1920, 1080, 0, 3, 60000, "q5512_vstab_db_1080p_video_0_60fps", 0},
               {"Tamwick", 3840, 2880, 100, 1, 0, "q5512_vstab_db_4k_video_1_30fps", 2160}};
  for (const auto& c : cases) {
    const auto tuning = ChooseStabilizerTuning(c.device, {.width = c.width,
                                                          .height = c.height,
                                                          .crop_percent = c.crop,
                                                          .variant = c.variant,
                                                          .min_fps = c.min_fps,
                                                          .max_fps = 60000});
    ASSERT_TRUE(tuning) << c.file;
    EXPECT_EQ(tuning->file, "/system/etc/" + c.file + ".config");
    EXPECT_EQ(tuning->closed_up.value_or(VideoSize{}).height, c.closed_up_height) << c.file;
  }
  // The refused size in the log, 1536 x 864, is 80 percent of 1920 x 1080, although the crop asked
  // for is 84.
  EXPECT_FALSE(
      ChooseStabilizerTuning("Kerrow", {.width = 1920, .height = 1080, .crop_percent = 84}));
  EXPECT_EQ(log.Count("can't supported video size 1536x864"), 1);
}

TEST_F(GyroStabilizer, ClosesUpTheResultAndReturnsEveryFrameWithItsTime) {
  // Needed before the prepare: under the default device name no tuning is found and frames are
  // dropped, as the next test shows.
  const host::SettingOverride device("ro.product.device", "Kerrow");
  const Picture scene = TexturedPicture(1428, 800, 1);
  Prepare({.width = 1428, .height = 800, .crop_percent = 90});
  EXPECT_TRUE(HoldsCentre(Send(scene), scene));
  // From here the library refuses the frame, and its buffer must come back dropped with the
  // picture untouched.
  calls_.Fail("frame");
  EXPECT_EQ(Send(scene).frame.picture(), scene);
  // Too small for the stream, so it never reaches the library: calls_ below shows two frames, not
  // three.
  Send(Picture(64, 48), 55);
  module_.reset();
  // Frames 0 and 1 were sent with time 0 and return with the time of their own records, 0 and 1
  // seconds plus 7 nanoseconds. The one refused early keeps the 55 it was sent with.
  EXPECT_EQ(returns_, (std::vector<Return>{{0, 7, 0}, {1, kNanosPerSecond + 7, 1}, {2, 55, 1}}));
  EXPECT_EQ(calls_.Take(), (Calls{"initialize /system/etc/kerrow_vstab_db_720p_video_0.config",
                                  "frame 100 values 1 2", "frame 101 values 1 2", "deinitialize"}));
}

TEST_F(GyroStabilizer, OnAnUnknownDeviceFramesAreDropped) {
  Prepare({.width = 1280, .height = 720});
  Send(Picture(1280, 720), 55);
  module_.reset();
  EXPECT_EQ(returns_, (std::vector<Return>{{0, 55, 1}}));
  EXPECT_EQ(calls_.Take("frame"), Calls());
  EXPECT_EQ(log_.Count("device name Veltrix, can't support"), 1);
}

// The callback comes with the prepare, and a frame sent before it waits for it, on either engine.
TEST_F(GyroStabilizer, AFrameSentBeforeAnyPrepareComesBackThroughTheFirstCallback) {
  for (const char* engine : {"1", "0"}) {
    SCOPED_TRACE(engine);
    const host::SettingOverride choice("persist.camera.eis", engine);
    module_ = ModuleHandle<eis_param_t>(init_vx_eis_module());
    // Starts the numbering again at 0, so that both engines can be held to the same returns.
    returns_.clear();
    buffers_.clear();
    Send(Picture(64, 48), 11);
    Send(Picture(64, 48), 22);
    // Until now the module had no callback to give the two frames back through.
    Prepare({.width = 1280, .height = 720});
    module_.reset();
    EXPECT_EQ(returns_, (std::vector<Return>{{0, 11, 1}, {1, 22, 1}}));
  }
}

TEST_F(GyroStabilizer, ServesAHostsOwnSensorManager) {
  sensorManagerCallback(1, 2, 3);
  // The recorded call has the three values in another order: 1, 2, 3 arrives as 3, 1, 2.
  EXPECT_EQ(calls_.Take(), Calls{"gyro 3 1 2"});
  // Declarators are evaluated in order, so getuTime falls between two readings of the monotonic
  // clock, both cut to microseconds.
  const int64_t before = SystemTime(Clock::kMonotonic) / 1000, now = getuTime();
  EXPECT_TRUE(before <= now && now <= SystemTime(Clock::kMonotonic) / 1000);
}

}  // namespace
}  // namespace vxcam::test
