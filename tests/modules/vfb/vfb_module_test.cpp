#include "vxcam/vfb_module.h"

#include <gtest/gtest.h>

#include <thread>

#include "framework/core/frames_in_flight.h"
#include "framework/core/module_handle.h"
#include "framework/core/text_field.h"
#include "framework/core/worker.h"
#include "tests/support/log_recorder.h"
#include "tests/support/scenes.h"
#include "tests/support/scratch_device.h"
#include "tests/support/standin_calls.h"
#include "tests/support/tally.h"
#include "tests/support/test_frame.h"
#include "tests/support/time_limit.h"

namespace vxcam::test {
namespace {

class Vfb : public testing::Test {
 protected:
  uint32_t Configure(const char* sensor) {
    vfb_param_t param = {.sensor = {}};
    SetText(param.sensor.sensor_name, sensor);
    module_.Send(kVfbSensorConfig, param);
    return param.sensor.level_count;
  }

  void Prepare(uint32_t flags, uint32_t type = kVfbFrameNv21) {
    module_.Send(kVfbPrepareProcess, {.prepare = {32, 24, flags, type}});
  }

  void SetLevel(uint32_t index, uint32_t flags) {
    module_.Send(kVfbSetFaceBeautyLevel, {.level = {index, 0, flags}});
  }

  int Process(const TestFrame& frame) { return Process(frame.image()); }
  int Process(camera_image_t image) {
    int rc = -1;
    module_.Send(kVfbProcessImage, {.process = {&image, &rc}});
    return rc;
  }

  bool Post(const TestFrame& frame) {
    return module_.Send(kVfbProcessImageCb, {.process_cb = {frame.image(), Tally::AddTo, &done_}});
  }

  LogRecorder log_;
  StandinCalls calls_;
  Tally done_;
  const Picture scene_ = TexturedPicture(32, 24, 1);
  TestFrame frame_{scene_, 8, 2};
  ModuleHandle<vfb_param_t> module_{init_vx_vfb_module()};
};

TEST_F(Vfb, TheLevelFollowsSensorAndMode) {
  const struct {
    const char* sensor;
    uint32_t index, flags;
    const char* last_setting;
  } cases[] = {{"unknown", 8, 8, "set picture 0 0 face 0 0"},
               {"imx179", 8, 8, "set picture 0 0 face 140 126"},
               {"imx371", 8, 0, "set picture 0 0 face 210 126"},
               {"imx298", 8, 8, "set picture 0 0 face 120 0"},
               {"s5k3p8sp", 9, 8, "set picture 0 0 face 0 0"}};
  for (const auto& [sensor, index, flags, last_setting] : cases) {
    EXPECT_EQ(Configure(sensor), sensor == cases[0].sensor ? 0u : 9u);
    Prepare(0);
    SetLevel(index, flags);
    Process(frame_);
    EXPECT_EQ(calls_.Take("set").back(), last_setting) << sensor;
  }
}

TEST_F(Vfb, WithoutAFaceThePictureIsSmoothedAndAnotherSizeGetsAnotherEngine) {
  const ScratchDevice device;
  const host::SettingOverride dump("persist.camera.svfb.dump", "1");
  Configure("imx179");
  SetLevel(4, kVfbFlagFaceMode);  // before there is an engine
  Prepare(kVfbFlagFaceMode, kVfbFrameNv12);
  // The input's rows as they lie, padding and all: the chroma's from below the luma's scanlines,
  // the picture's rows of pairs and not the spare row that its chroma declares.
  camera_image_t image = frame_.image();
  ++image.planes[1].height;
  std::string input;
  const auto add_rows = [&](const camera_plane_t& plane, uint32_t rows) {
    for (uint32_t y = 0; y < rows; ++y)
      input.append(RowOf(plane, y), RowOf(plane, y) + plane.stride);
  };
  add_rows(image.planes[0], image.planes[0].height);
  add_rows(image.planes[1], ChromaRows(image.planes[0]));
  EXPECT_EQ(Process(image), 0);
  calls_.Fail("detect");
  EXPECT_EQ(Process(TestFrame(Picture(2, 2))), 0);
  module_.reset();
  EXPECT_EQ(calls_.Take(),
            (Calls{"create 32x24 30100001 flags 28", "set picture 0 0 face 0 0", "detect 0",
                   "set picture 80 64 face 0 0", "process 0 30100001", "destroy",
                   "create 2x2 30100001 flags 0", "set picture 80 64 face 0 0", "detect 1",
                   "process 1 30100001", "destroy"}));

  static int dumps = 0;  // they are numbered across the process
  const auto read = [&](const std::string& side, const char* size) {
    return device.Read("/data/misc/camera/SVFB_" + side + "-" + std::to_string(dumps) + size);
  };
  const std::string dumped = read("In", "_40x24-0.dump");
  EXPECT_EQ(dumped.size(), input.size());
  EXPECT_TRUE(dumped == input);
  EXPECT_NE(dumped, read("Out", "_40x24-0.dump"));
  ++dumps;
  EXPECT_EQ(read("Out", "_2x2-0.dump").size(), 6u);
  ++dumps;
}

// Before any prepare a frame makes the engine; the sensor's default then reaches that engine as it
// reaches one made after it.
TEST_F(Vfb, ASensorConfiguredAfterTheFirstFrameSmoothsTheNext) {
  EXPECT_EQ(Process(frame_), 0);
  EXPECT_EQ(frame_.picture(), scene_);
  Configure("imx179");
  EXPECT_EQ(Process(frame_), 0);

  const TestFrame configured_first(scene_, 8, 2);
  module_ = ModuleHandle<vfb_param_t>(init_vx_vfb_module());
  Configure("imx179");
  EXPECT_EQ(Process(configured_first), 0);
  EXPECT_NE(configured_first.picture(), scene_);
  EXPECT_EQ(frame_.picture(), configured_first.picture());
}

// The dump reads one block from the luma's base.
TEST_F(Vfb, AFrameWithoutChromaBehindItsLumaIsBeautifiedButNotDumped) {
  const ScratchDevice device;
  const host::SettingOverride dump("persist.camera.svfb.dump", "1");
  Prepare(kVfbFlagFaceMode);
  EXPECT_EQ(Process(TestFrame::ChromaApart(scene_, 8, 2)), 0);
  EXPECT_EQ(calls_.Take("process"), Calls{"process 0 30100002"});
  EXPECT_TRUE(std::filesystem::is_empty(device.Path("/data/misc/camera")));
  EXPECT_EQ(log_.Count("do_vfb: the frame cannot be dumped"), 1);
}

TEST_F(Vfb, WithAFaceTheLevelStaysOffTheRestOfThePicture) {
  Picture portrait = scene_;
  for (size_t i = 32 * 24; i < portrait.bytes.size(); ++i) portrait.bytes[i] = i % 2 ? 110 : 155;
  Configure("imx179");
  Prepare(kVfbFlagFaceMode);
  SetLevel(4, kVfbFlagFaceMode);
  EXPECT_EQ(Process(TestFrame(portrait, 8, 2)), 0);
  EXPECT_EQ(calls_.Take(), (Calls{"create 32x24 30100002 flags 28", "set picture 0 0 face 0 0",
                                  "set picture 0 0 face 40 48", "detect 0", "process 0 30100002"}));
  Process(frame_);
  EXPECT_EQ(calls_.Take("set"), Calls{"set picture 80 64 face 40 48"});
}

TEST_F(Vfb, WithoutEngineTheFrameComesBackUntouched) {
  Prepare(0, 7);
  EXPECT_EQ(Process(frame_), -1);
  Post(frame_);
  EXPECT_FALSE(module_.Send(kVfbDeinitProcessThread));  // the module's own: the worker stays
  Post(frame_);
  EXPECT_TRUE(done_.Await(2));
  module_.reset();
  EXPECT_EQ(done_.count(), 2);
  EXPECT_EQ(calls_.Take("process"), Calls());
  EXPECT_GE(log_.Count("to_GT_FMT: unhandled type = 7"), 1);
  EXPECT_EQ(log_.Count("prepare_process: vfb engine create fail -1"), 1);
  EXPECT_EQ(log_.Count("do_vfb: vfb engine create fail -1"), 3);
  EXPECT_EQ(log_.Count("process_thread is null"), 0);
}

// The worker beautifies the first frame while the others wait for it; the teardown begins, and they
// come back as they came.
TEST_F(Vfb, GivesTheFramesThatWaitForTheWorkerBackUnprocessedAtItsTeardown) {
  const TimeLimit limit("frames that wait for the worker at the teardown");
  Configure("imx179");
  calls_.Hold("process");
  for (int i = 0; i < FramesInFlight::kLimit; ++i) ASSERT_TRUE(Post(frame_)) << i;
  ASSERT_TRUE(calls_.AwaitHeld());
  // Behind the frames, which are all with the worker once it has run. Without a record it takes
  // not the engine's lock, which the worker holds.
  module_.Send(kVfbProcessImage);
  std::thread teardown([&] { module_.reset(); });
  EXPECT_TRUE(log_.Await("deinit_module: 8 frames in flight"));
  calls_.LetAll();
  teardown.join();
  EXPECT_EQ(done_.count(), FramesInFlight::kLimit);
  EXPECT_EQ(calls_.Take("process").size(), 1u);
}

TEST_F(Vfb, TheEngineCanBeReplacedWhileTheWorkerIsBusy) {
  const TestFrame larger(TexturedPicture(64, 48, 2));
  Configure("imx179");
  for (int i = 0; i < 30; ++i) {
    ASSERT_TRUE(done_.Await(i));  // none waits behind the others at the teardown
    EXPECT_TRUE(Post(larger));
    Prepare(kVfbFlagFaceMode);
    SetLevel(i % 9, 0);
    EXPECT_EQ(Process(frame_), 0);
  }
  EXPECT_TRUE(done_.Await(30));
  module_.reset();
  EXPECT_EQ(done_.count(), 30);
  EXPECT_EQ(calls_.Take("process").size(), 60u);
}

}  // namespace
}  // namespace vxcam::test
