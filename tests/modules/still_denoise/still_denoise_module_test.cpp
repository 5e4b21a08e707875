#include "vxcam/still_denoise_module.h"

#include <gtest/gtest.h>

#include "framework/core/module_handle.h"
#include "framework/core/text_field.h"
#include "modules/image_data.h"
#include "tests/support/fault_injection.h"
#include "tests/support/log_recorder.h"
#include "tests/support/scratch_device.h"
#include "tests/support/standin_calls.h"
#include "tests/support/test_frame.h"

namespace vxcam::test {
namespace {

class StillDenoise : public testing::Test {
 protected:
  // Frame i is flat at 10 * i. Returns what frame 0 shows afterwards.
  int Run(const char* sensor, uint32_t config_set, uint32_t count) {
    std::vector<TestFrame> frames;
    std::vector<camera_image_t> images;
    for (uint32_t i = 0; i <= count; ++i) {
      images.push_back(frames.emplace_back(Picture(16, 8, 10 * i), 2 * i, 2).image());
    }
    std::vector<camera_image_t*> pointers;
    for (uint32_t i = 0; i < count; ++i) pointers.push_back(&images[i]);
    rc_ = -1;
    still_denoise_param_t param = {"",    "burst", pointers.data(), &images[out_], config_set,
                                   count, &rc_};
    SetText(param.sensor_name, sensor);
    module_.Send(kStillDenoiseProcessImage, param);
    const Picture result = frames[0].picture();
    EXPECT_EQ(result, Picture(16, 8, result.luma()[0]));
    return result.luma()[0];
  }

  LogRecorder log_;
  StandinCalls calls_;
  int out_ = 0;
  int rc_ = -1;
  ModuleHandle<still_denoise_param_t> module_{init_vx_still_denoise_module()};
};

TEST_F(StillDenoise, TheTuningFollowsSensorSetAndCount) {
  const struct {
    const char* sensor;
    uint32_t set, count;
    std::string settings;
    int level;
  } cases[] = {
      {"imx179", 0, 5, "5 3 1 3 3 100 100 0 ", 20},  {"imx298", 0, 2, "2 2 0 2 3 100 100 0 ", 5},
      {"imx298", 1, 1, "1 7 2 2 3 100 100 0 ", 0},   {"imx298", 1, 6, "6 7 3 3 3 100 100 0 ", 25},
      {"imx298", 0, 1, "1 3 2 3 1 100 100 500 ", 0}, {"imx179", 0, 6, "1 3 2 3 1 100 100 500 ", 0},
      {"imx179", 1, 3, "1 3 2 3 1 100 100 500 ", 0}, {"imx298", 2, 3, "1 3 2 3 1 100 100 500 ", 0},
      {"imx29", 0, 3, "1 3 2 3 1 100 100 500 ", 0},  {"imx298", 0, 0, "0 3 2 3 1 100 100 500 ", 0}};
  for (const auto& [sensor, set, count, expected, level] : cases) {
    EXPECT_EQ(Run(sensor, set, count), level);
    EXPECT_EQ(rc_, 0);
    std::string settings;
    for (const std::string& call : calls_.Take()) {
      const size_t space = call.find(' ');
      if (std::isupper(call[0]) && space != call.npos) settings += call.substr(space + 1) + " ";
    }
    EXPECT_EQ(settings, expected) << sensor << " " << set << " " << count;
  }
  EXPECT_EQ(log_.Count("cfg->input_image_cnt(1) exceed input_image_cnt(0)"), 1);
}

TEST_F(StillDenoise, AFailingCallIsLoggedAndTheJobGoesOn) {
  const struct {
    const char *call, *message, *last_call;
    int level;
  } cases[] = {{"initialize", "initialize fail", "initialize 16x8", 0},
               {"start", "start", "finalize", 10},
               {"add", "addImage", "result", 0},
               {"result", "getResult", "result", 0},
               {"reset", "reset", "reset", 10},
               {"finalize", "finalize", "finalize", 10}};
  for (const auto& [call, message, last_call, level] : cases) {
    calls_.Fail(call);
    EXPECT_EQ(Run("imx179", 0, 3), level) << call;
    EXPECT_EQ(rc_, 0);
    EXPECT_EQ(calls_.Take().back(), last_call);
    EXPECT_GE(log_.Count(std::string("morpho_ImageStabilizer4_") + message + " ret=fffffffb"), 1);
  }
}

TEST_F(StillDenoise, SurvivesEveryFailedAllocation) {
  for (int nth = 0;; ++nth) {
    const ScopedFault fault(Fault::kAllocation, nth);
    const int level = Run("imx179", 0, 3);
    EXPECT_EQ(rc_, 0);
    EXPECT_EQ(level, fault.struck() ? 0 : 10);
    if (!fault.struck()) break;
  }
  EXPECT_GE(log_.Count("buf2 ion_alloc faile"), 1);
}

TEST_F(StillDenoise, DisabledOrWithoutItsLibraryItLeavesFrameZero) {
  constexpr char kLibrary[] = "/system/lib/libmorpho_image_stab4.so";
  const ScratchDevice device;
  const host::SettingOverride dump("persist.camera.lldump", "1");
  const auto expect_untouched = [&](const char* message) {
    EXPECT_EQ(Run("imx179", 0, 3), 0);
    EXPECT_EQ(rc_, 0);
    EXPECT_EQ(log_.Count(message), 1) << message;
  };
  {
    const host::SettingOverride off("persist.camera.still_denoise.en", "0");
    expect_untouched("still denoise disabled");
  }
  device.Remove(kLibrary);
  expect_untouched("load_api: failed to open lib /system/lib/libmorpho_image_stab4.so");
  device.Write(kLibrary, device.Read("/system/vendor/lib/libmpbase.so"));
  expect_untouched("load_api: can't load sym");
  const std::string gray(64, '\x80');
  EXPECT_EQ(device.Read("/data/misc/camera/burst_lowlight_in_2_16x8_0.yuv"),
            std::string(128, 20) + gray);
  EXPECT_EQ(device.Read("/data/misc/camera/burst_lowlight_out_0_16x8_0.yuv"),
            std::string(128, 0) + gray);
}

TEST_F(StillDenoise, RefusesAnotherOutputAndMissingFrames) {
  out_ = 1;
  EXPECT_EQ(Run("imx179", 0, 3), 0);
  camera_image_t image = {};
  camera_image_t* frames[] = {&image, nullptr};
  module_.Send(kStillDenoiseProcessImage, {"imx179", "", frames, &image, 0, 2, &rc_});
  EXPECT_EQ(rc_, -1);
  EXPECT_EQ(calls_.Take(), Calls());
}

TEST(ImageData, OwnsItsPixelsUnlessItWraps) {
  morpho_ImageData* owner = create_morpho_ImageData(6, 4, 6, false);
  EXPECT_EQ(owner->chroma - owner->luma, 24);
  owner->chroma[11] = 1;
  morpho_ImageData* wrapper = create_morpho_ImageData(6, 4, 6, true);
  EXPECT_EQ(std::exchange(wrapper->luma, owner->luma), nullptr);
  EXPECT_EQ(finalize_morpho_imageData(wrapper, true), 0);
  EXPECT_EQ(finalize_morpho_imageData(owner, false), 0);
  EXPECT_EQ(create_morpho_ImageData(65536, 65536, 65536, false), nullptr);
}

}  // namespace
}  // namespace vxcam::test
