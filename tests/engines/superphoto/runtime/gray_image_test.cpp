/*
 * Saves a small gray image, loads it back, and then tries the failures of loading, saving and
 * creating.
 */
#include "engines/superphoto/runtime/gray_image.h"

#include <unistd.h>

#include "tests/support/scenes.h"

namespace vxcam::superphoto {
namespace {

TEST(GrayImage, FileRoundTripsUnlessItIsCutShort) {
  const std::string path = testing::TempDir() + "gray" + std::to_string(getpid());
  test::TestPlane plane = test::RandomPlane(3, 2, 1);
  const _VDGrayImage image = {3, 2, plane.data()};
  ASSERT_EQ(vdSaveGrayImage(path.c_str(), &image), 1);
  _VDGrayImage* loaded = vdLoadGrayImage(path.c_str());
  ASSERT_TRUE(loaded);
  EXPECT_EQ(test::TestPlane(ViewOf(loaded)), plane);
  vdReleaseGrayImage(&loaded);
  // The second release meets the pointer as the first one left it and must do nothing.
  vdReleaseGrayImage(&loaded);

  ASSERT_EQ(truncate(path.c_str(), 17), 0);
  EXPECT_FALSE(vdLoadGrayImage(path.c_str()));
  unlink(path.c_str());
  EXPECT_EQ(vdSaveGrayImage("/dev/full", &image), -1);
  // 2^30 samples of four bytes make 2^32 bytes, one more than 32 bits can express.
  EXPECT_FALSE(vdCreateGrayImage32(1 << 15, 1 << 15));
}

}  // namespace
}  // namespace vxcam::superphoto
