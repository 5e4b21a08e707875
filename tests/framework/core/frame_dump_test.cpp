/*
 * Drives vx_module_dump_frame with one 6 x 4 frame and checks the file it leaves on a scratch
 * device, or the log line when none can be opened.
 */
#include "framework/core/frame_dump.h"

#include <gtest/gtest.h>

#include <numeric>

#include "tests/support/log_recorder.h"
#include "tests/support/scratch_device.h"
#include "tests/support/test_frame.h"

namespace vxcam::test {
namespace {

TEST(FrameDump, WritesVisiblePixelsUnderANameThatThePrefixCannotSteer) {
  const ScratchDevice device;
  const LogRecorder log;
  Picture picture(6, 4);
  std::iota(picture.bytes.begin(), picture.bytes.end(), 'A');
  const TestFrame frame(picture, 10, 2, 3);
  camera_image_t image = frame.image();
  image.extra = 9;

  vx_module_dump_frame("off", "in", 2, &image, "test.dump");
  EXPECT_TRUE(std::filesystem::is_empty(device.Path("/data/misc/camera")));
  EXPECT_EQ(log.Count(""), 0);

  const host::SettingOverride property("test.dump", "1");
  // The slash and the newline each become an underscore, so the path stays in the directory.
  vx_module_dump_frame("../x\n", "in", 2, &image, "test.dump");
  EXPECT_EQ(device.Read("/data/misc/camera/.._x__in_2_6x4_9.yuv"),
            std::string(picture.bytes.begin(), picture.bytes.end()));

  const std::vector<char> unterminated(128, 'p');
  vx_module_dump_frame(unterminated.data(), "in", 2, &image, "test.dump");
  // The directory takes 18 characters and 109 more make 127, so the path with its terminator fills
  // 128 bytes and the rest is cut.
  EXPECT_NE(device.Read("/data/misc/camera/" + std::string(109, 'p')), "");

  device.Remove("/data");
  vx_module_dump_frame("", "in", 2, &image, "test.dump");
  EXPECT_EQ(log.Count("can't open /data/misc/camera/_in_2_6x4_9.yuv"), 1);
}

}  // namespace
}  // namespace vxcam::test
