#include "vxcam/face_beauty_module.h"

#include <gtest/gtest.h>

#include "framework/core/module_handle.h"
#include "framework/core/text_field.h"
#include "framework/core/worker.h"
#include "tests/support/log_recorder.h"
#include "tests/support/misfit_frames.h"
#include "tests/support/scenes.h"
#include "tests/support/standin_calls.h"
#include "tests/support/tally.h"
#include "tests/support/test_frame.h"

namespace vxcam::test {
namespace {

class FaceBeauty : public testing::Test {
 protected:
  int Process(uint32_t event, const fb_face_data_t* faces = nullptr) {
    int rc = -1;
    module_.Send(event, {.process = {"", &image_, faces, 11, 12, &rc}});
    return rc;
  }

  bool Post(const camera_image_t& image) {
    return module_.Send(kFaceBeautyProcessPreviewCb,
                        {.process_cb = {"", image, {2}, Tally::AddTo, &done_}});
  }

  LogRecorder log_;
  StandinCalls calls_;
  Tally done_;
  const Picture scene_ = TexturedPicture(32, 24, 1);
  TestFrame frame_{scene_, 6, 2, 3};
  camera_image_t image_ = frame_.image();
  ModuleHandle<fb_param_t> module_{init_vx_face_beauty_module()};
};

TEST_F(FaceBeauty, ASnapshotAfterAPreviewUsesItsHandleAndAtMostThirtyFaces) {
  fb_face_data_t crowd = {.face_count = 1000};
  crowd.faces[29].bytes[0] = 9;
  module_.Send(kFaceBeautySetLevel, {.level = {70}});
  EXPECT_EQ(Process(kFaceBeautyProcessPreview, &crowd), -1);
  EXPECT_EQ(Process(kFaceBeautyProcessSnapshot), 0);
  module_.reset();
  EXPECT_EQ(calls_.Take(),
            (Calls{"init 0", "info 1 level 7", "faces 30 last 9 word 12", "process",
                   "info 2 level 7", "setting 11", "faces 0 last 0 word 12", "process", "deinit"}));
  EXPECT_NE(frame_.picture(), scene_);
}

TEST_F(FaceBeauty, FramesOnBothThreadsTakeTurnsAndAllComeBack) {
  const TestFrame other(scene_);
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(done_.Await(i));  // none waits behind the others at the teardown
    EXPECT_TRUE(Post(other.image()));
    module_.Send(kFaceBeautySetLevel, {.level = {10}});
    Process(kFaceBeautyProcessSnapshot);
  }
  EXPECT_TRUE(done_.Await(20));
  module_.reset();
  EXPECT_EQ(done_.count(), 20);
  const Calls calls = calls_.Take();
  EXPECT_EQ(std::ranges::count(calls, "faces 2 last 0 word 0"), 20);
  EXPECT_EQ(calls.size(), 2u + 20 * (3 + 4));
  for (size_t i = 2; i < calls.size(); ++i) {
    EXPECT_TRUE(!calls[i].starts_with("info") || calls[i - 1] == "process") << i;
  }
}

// Frames wait for the worker while the level changes, and each keeps the level set before it: the
// new level has reached the module before the worker takes them.
TEST_F(FaceBeauty, ALevelAppliesFromTheNextFrameSent) {
  HeldCallback held;
  const auto post = [&] {
    return module_.Send(kFaceBeautyProcessPreviewCb,
                        {.process_cb = {"", image_, {}, HeldCallback::Return, &held}});
  };
  module_.Send(kFaceBeautySetLevel, {.level = {20}});
  ASSERT_TRUE(post());
  ASSERT_TRUE(held.reached.Await());
  ASSERT_TRUE(post() && post());
  module_.Send(kFaceBeautySetLevel, {.level = {50}});
  ASSERT_TRUE(post());
  module_.Send(kFaceBeautySensorConfig, {.sensor = {}});  // behind the level
  held.gate.Add();
  EXPECT_TRUE(held.returned.Await(4));
  EXPECT_EQ(calls_.Take("info"),
            (Calls{"info 1 level 2", "info 1 level 2", "info 1 level 2", "info 1 level 5"}));
}

TEST_F(FaceBeauty, WithoutLibraryTheFrameComesBackUntouched) {
  calls_.Fail("init");
  EXPECT_EQ(Process(kFaceBeautyProcessSnapshot), -1);
  Post(image_);
  EXPECT_FALSE(module_.Send(kFaceBeautyDeinitProcessThread));  // the module's own: the worker stays
  Post(image_);
  module_.Send(kFaceBeautyProcessImageCbDone, {.process_cb_done = {Tally::AddTo, &done_}});
  EXPECT_TRUE(done_.Await(3));
  module_.reset();
  EXPECT_EQ(done_.count(), 3);
  EXPECT_EQ(frame_.picture(), scene_);
  EXPECT_EQ(log_.Count("process_image: FaceBeauty_Init return null"), 3);
  EXPECT_EQ(log_.Count("process_thread is null"), 0);
}

// The preview has no result of its own, so send_event is all that tells its host that the frame
// was not processed; the snapshot's says the same.
TEST_F(FaceBeauty, TheSynchronousDoorsAnswerWhetherTheLibraryProcessedTheFrame) {
  const camera_image_t misfit = MisfitsOf(image_)[0].image;
  for (const uint32_t door : {kFaceBeautyProcessPreview, kFaceBeautyProcessSnapshot}) {
    SCOPED_TRACE(door);
    camera_image_t frame = misfit;
    EXPECT_FALSE(module_.Send(door, {.process = {"", &frame, nullptr, 0, 0, nullptr}}));
    EXPECT_FALSE(module_.Send(door, {.process = {"", nullptr, nullptr, 0, 0, nullptr}}));
    EXPECT_TRUE(module_.Send(door, {.process = {"", &image_, nullptr, 0, 0, nullptr}}));
  }
  module_ = ModuleHandle<fb_param_t>(init_vx_face_beauty_module());
  calls_.Fail("init");
  EXPECT_FALSE(module_.Send(kFaceBeautyProcessPreview, {.process = {"", &image_}}));
}

TEST_F(FaceBeauty, KnowsItsSensorsByTheirWholeNames) {
  for (const auto& [name, levels] : {std::pair("imx376k", 9u), {"imx376", 77u}}) {
    fb_param_t param = {.sensor = {.level_count = 77}};
    SetText(param.sensor.sensor_name, name);
    module_.Send(kFaceBeautySensorConfig, param);
    EXPECT_EQ(param.sensor.level_count, levels);
  }
}

// No check verifies a plane's own size field, so the library is given stride * scanlines instead.
TEST(FaceBeautyInfo, SizesThePlanesByTheirStridesAndScanlines) {
  const TestFrame frame(TexturedPicture(32, 24, 1), 6, 2, 3);
  camera_image_t image = frame.image();
  image.planes[0].size = image.planes[1].size = 1 << 30;
  FB_Info info;
  toFB_Info(&info, &image);
  EXPECT_EQ(info.planes[0].size, 38u * 26);
  EXPECT_EQ(info.planes[1].size, 38u * 13);
  // The library finds each plane from the buffer, and the chroma's base is not the buffer.
  EXPECT_EQ(info.planes[0].offset, 3u);
  EXPECT_EQ(info.planes[1].offset, 3u + 38 * 26 + 3);
}

}  // namespace
}  // namespace vxcam::test
