#include "vxcam/watermark_module.h"

#include <gtest/gtest.h>

#include "framework/core/module_handle.h"
#include "tests/support/log_recorder.h"
#include "tests/support/scratch_device.h"
#include "tests/support/standin_calls.h"
#include "tests/support/test_frame.h"

namespace vxcam::test {
namespace {

int Draw(camera_image_t* image, const char* text) {
  int rc = -1;
  ModuleHandle<watermark_param_t>(init_vx_watermark_module())
      .Send(kWatermarkProcessImage, {image, text, {{1, 2, 3, 4, 5}}, &rc});
  return rc;
}

TEST(Watermark, DrawsTheSameOnAnyLayoutAndDumpsBothStates) {
  const ScratchDevice device;
  const host::SettingOverride dump("persist.camera.wmdump", "1");
  StandinCalls calls;
  for (const int side : {2, 40}) {
    Picture unpadded(side, side, 77);
    const TestFrame padded(unpadded, 6, 2, 3);
    for (camera_image_t image : {unpadded.frame(), padded.image()})
      EXPECT_EQ(Draw(&image, "Hi 42"), 0);
    EXPECT_EQ(padded.picture(), unpadded);
    EXPECT_NE(unpadded, Picture(side, side, 77));
  }
  EXPECT_EQ(calls.Take(), Calls(4, "draw Hi 42 1 ... 5"));
  EXPECT_NE(device.Read("/data/misc/camera/_wm_in_0_40x40_0.yuv"),
            device.Read("/data/misc/camera/_wm_out_0_40x40_0.yuv"));
}

TEST(Watermark, RefusesARecordWithoutImageOrText) {
  const LogRecorder log;
  Picture picture(8, 8);
  camera_image_t image = picture.frame();
  EXPECT_EQ(Draw(nullptr, "text"), -1);
  EXPECT_EQ(Draw(&image, nullptr), -1);
  EXPECT_EQ(log.Count("process_image: param null"), 2);
}

// No check verifies a plane's own size field, so the library is given stride * scanlines instead.
TEST(Watermark, SizesThePlanesByTheirStridesAndScanlines) {
  const TestFrame frame(Picture(32, 24), 6, 2, 3);
  camera_image_t image = frame.image();
  image.planes[0].size = image.planes[1].size = 1 << 30;
  const watermark_param_t param = {&image, "text"};
  wm_frame_info info;
  to_frame_info(&info, &param);
  EXPECT_EQ(info.planes[0].size, 38u * 26);
  EXPECT_EQ(info.planes[1].size, 38u * 13);
}

}  // namespace
}  // namespace vxcam::test
