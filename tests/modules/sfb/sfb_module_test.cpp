#include "vxcam/sfb_module.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "framework/core/module_handle.h"
#include "framework/core/text_field.h"
#include "platform/device_path.h"
#include "platform/host/settings.h"
#include "tests/support/face_scene.h"
#include "tests/support/log_recorder.h"
#include "tests/support/scratch_device.h"

namespace vxcam {
namespace {

struct Sfb {
  int Configure(const char* sensor) {
    sfb_param_t param = {.sensor = {}};
    SetText(param.sensor.sensor_name, sensor);
    module.Send(kSfbSensorConfig, param);
    return param.sensor.level_count;
  }

  Picture Process(Picture picture) {
    camera_image_t frame = picture.frame();
    int rc = -1;
    module.Send(kSfbProcessImage, {.process = {&frame, &rc}});
    EXPECT_EQ(rc, 0);
    return picture;
  }

  ModuleHandle<sfb_param_t> module{"sfb"};
};

TEST(SfbModule, EachSensorHasItsLevels) {
  test::LogRecorder log;
  Sfb sfb;
  for (auto [sensor, levels] : {std::pair{"ov8858", 5}, {"s5k3p", 0}, {"imx179", 9}})
    EXPECT_EQ(sfb.Configure(sensor), levels);
  for (uint32_t index : {8, 9}) sfb.module.Send(kSfbSetFaceBeautyLevel, {.level = {index}});
  EXPECT_EQ(log.Count("sfb set face beauty level[8]=240"), 1);
  EXPECT_EQ(log.Count("sfb set face beauty level"), 1);
}

TEST(SfbModule, APictureWithoutAUsableFacePassesUnchanged) {
  test::LogRecorder log;
  for (const Picture& picture : {Picture(320, 240), Picture(32, 32)})
    EXPECT_EQ(Sfb().Process(picture), picture);
  EXPECT_EQ(log.Count("no face detected"), 1);
  EXPECT_EQ(log.Count("detect faces failed"), 1);
}

TEST(SfbModule, EachPictureIsRetouchedAfresh) {
  const Picture first = test::FaceScene({300, 220, 200}, 640, 480),
                second = test::FaceScene({360, 260, 240}, 640, 480);
  for (const char* sensor : {"imx298", "unknown"}) {
    Sfb used, fresh;
    used.Configure(sensor);
    fresh.Configure(sensor);
    EXPECT_NE(used.Process(first), first);
    EXPECT_EQ(used.Process(second), fresh.Process(second));
  }
}

TEST(SfbModule, DumpsOnRequest) {
  const test::ScratchDevice device;
  const host::SettingOverride dump("persist.camera.sfbdump", "1");
  Sfb().Process(test::FaceScene({160, 110, 110}));
  for (const char* name : {"/data/misc/camera/sfb_before.yuv_320_240.yuv",
                           "/data/misc/camera/sfb_after.yuv_320_240.yuv"}) {
    EXPECT_EQ(std::filesystem::file_size(DevicePath(name).c_str()), 320u * 240 * 3 / 2);
  }
}

}  // namespace
}  // namespace vxcam
